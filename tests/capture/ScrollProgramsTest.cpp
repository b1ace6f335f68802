// The scrolling capture against programs of others: a stock Qt text view, a web page of links,
// a push button, a pager and an editor in a terminal, each with the focus where a user leaves it.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "capture/Scrollcapture.h"
#include "capture/Screengrabber.h"
#include "capture/Scrollviews.h"
#include "platform/Services.h"
#include "tests/capture/AccessibleDesktop.h"
#include "tests/capture/CaptureTestSupport.h"
#include "tests/capture/HelperProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace ravelo {
namespace {

// The window of tests/capture/ScrollViewsHelper.cpp and what it has printed.
class ViewsHelper {
 public:
  // Without the accessibility interface, the helper is left to the wheel and the keys.
  ViewsHelper(const QRect& rect, const QString& kind, int count, int top, bool accessible = true)
      : program_(RAVELO_SCROLL_VIEWS_HELPER,
                 {QString::number(rect.x()), QString::number(rect.y()), QString::number(rect.width()),
                  QString::number(rect.height()), kind, QString::number(count), QString::number(top)},
                 [this](const QString& line) { Take(line); },
                 accessible ? QStringList() : QStringList{"DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"}) {}
  bool WaitFor(const std::function<bool()>& done) { return program_.WaitFor(done); }
  void Drain() { program_.Drain(); }
  bool Ready() const { return window_ != 0 && step_ > 0 && !tops_.empty(); }
  int Top() const { return tops_.back(); }
  const std::vector<int>& Tops() const { return tops_; }
  int Lowest() const { return *std::min_element(tops_.begin(), tops_.end()); }
  int Highest() const { return *std::max_element(tops_.begin(), tops_.end()); }
  double step() const { return step_; }
  // The column of the window where each line or row shows its colour alone; -1 before it is said.
  int probe() const { return probe_; }
  // What the helper said besides its window, step, probe and tops: fields, addresses, caret lines.
  const QStringList& others() const { return others_; }
  void ForgetTops() { tops_ = {tops_.back()}; }

 private:
  void Take(const QString& line) {
    if (line.startsWith("top "))
      tops_.push_back(line.mid(4).toInt());
    else if (line.startsWith("step "))
      step_ = line.mid(5).toDouble();
    else if (line.startsWith("probe "))
      probe_ = line.mid(6).toInt();
    else if (window_ == 0)
      window_ = line.toULong();
    else
      others_ << line;
  }

  unsigned long window_ = 0;
  double step_ = 0;
  int probe_ = -1;
  std::vector<int> tops_;
  QStringList others_;
  test::HelperProgram program_;  // last: it reads into the members above
};

using ScrollPrograms = test::AccessibleDesktopTest;
using test::AnyKeyDown;
using test::Exposed;

// The scrolling capture of the client area of the window picked at the point.
TScrollPages TakeAtPoint(test::FakeInput& input, QPoint point, bool messages) {
  input.Move(point);
  QPoint topLeft;
  return TakeScrollPages(1, 0, messages, topLeft, 0);
}

// The same, the helper's tops told from then on.
TScrollPages TakeAt(ViewsHelper& helper, test::FakeInput& input, QPoint point, bool messages) {
  helper.ForgetTops();
  return TakeAtPoint(input, point, messages);
}

TEST_F(ScrollPrograms, AStockTextViewIsTakenFromItsTopEachLineOnceAndLeftWhereItWas) {
  X11_TEST_SETUP();
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
  test::FakeInput input(x.display());
  const QRect rect(200, 150, 420, 360);
  // The view is moved by its scroll bar: lines that look alike are put back by its value, not by
  // where their text matches. A dock or a pane of a splitter beside the view stands still: it is taken once and the lines
  // move on by pages.
  struct Case {
    const char* kind;
    bool messages;
    int count, start;
  } const cases[] = {{"readonly", false, 200, 89}, {"readonly", true, 200, 89}, {"editable", false, 200, 89},
                     {"editable", true, 200, 89},  {"alike", false, 400, 200},   {"alike", true, 400, 200},
                     {"docked", false, 200, 89},   {"docked", true, 200, 89},  {"splitter", false, 200, 89},
                     {"splitter", true, 200, 89}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + (c.messages ? ", scroll messages" : ", keyboard"));
    ViewsHelper helper(rect, c.kind, c.count, c.start);
    ASSERT_TRUE(helper.WaitFor([&] { return helper.Ready() && Exposed(rect.center()); }))
        << "the text view did not come up or is not reached through the accessibility interface";
    const TScrollPages taken = TakeAt(helper, input, rect.center(), c.messages);
    const auto picture = StitchScrollPages(taken, 0, 0);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(helper.WaitFor([&] { return helper.Top() == c.start; })) << "left where it was: " << helper.Top();
    helper.Drain();
    EXPECT_EQ(helper.Lowest(), 1) << "brought to its top";
    // The lines move by whole lines from the first page to the last but one, and the last by
    // less than one more, which brings the last line to the bottom: each line shown once.
    const int moved = picture->Height() - rect.height();
    EXPECT_GE(moved, (helper.Highest() - 1) * helper.step());
    EXPECT_LT(moved, helper.Highest() * helper.step());
    EXPECT_GE(helper.Highest(), c.count - 20) << "to its end";
    EXPECT_EQ(helper.Top(), c.start) << "moved again after it was put back";
    EXPECT_TRUE(helper.others().isEmpty()) << "typed into the field or moved the caret: "
                                           << helper.others().join(", ").toStdString();
    EXPECT_FALSE(AnyKeyDown(x.display()));
  }
}

// The tops a helper went through, for a failure's message.
std::string Joined(const std::vector<int>& tops) {
  std::string text;
  for (const int top : tops) text += (text.empty() ? "" : " ") + std::to_string(top);
  return text;
}

// The number after `name` in a line "<name> <number> ..." that the helper said; -1 for none.
int Said(const QStringList& lines, const QString& name, int field = 1) {
  for (const QString& line : lines)
    if (const QStringList words = line.split(' '); words.size() > field && words.front() == name) return words[field].toInt();
  return -1;
}

TEST_F(ScrollPrograms, AFormInAScrollAreaPickedOnAFieldIsTakenByItsScrollBarWithEveryValueUnchanged) {
  X11_TEST_SETUP();
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
  test::FakeInput input(x.display());
  const QRect rect(200, 150, 420, 360);
  const int start = 200;
  for (const QString field : {"combo", "spin"}) {
    for (const bool messages : {false, true}) {
      SCOPED_TRACE(field.toStdString() + (messages ? ", scroll messages" : ", keyboard"));
      ViewsHelper helper(rect, "form", 40, start);
      const auto at = [&] { return QPoint(Said(helper.others(), field), Said(helper.others(), field, 2)); };
      ASSERT_TRUE(helper.WaitFor(
          [&] { return helper.Ready() && helper.Top() == start && Said(helper.others(), field) >= 0 && Exposed(at()); }))
          << "the form did not come up at its place or is not reached through the accessibility interface";
      const TScrollPages taken = TakeAt(helper, input, at(), messages);
      const auto picture = StitchScrollPages(taken, 0, 0);
      ASSERT_TRUE(picture);
      ASSERT_TRUE(helper.WaitFor([&] { return helper.Top() == start; })) << "not put back: " << helper.Top();
      helper.Drain();
      EXPECT_EQ(taken.note, "");
      EXPECT_EQ(helper.Lowest(), 0) << "brought to its top";
      // What stands around the view once, each row of the form once.
      EXPECT_EQ(picture->Height(), rect.height() - Said(helper.others(), "viewport") + Said(helper.others(), "content"));
      for (const QString& line : helper.others()) EXPECT_FALSE(line.startsWith("value ")) << line.toStdString();
      EXPECT_FALSE(AnyKeyDown(x.display()));
    }
  }
}

// A form of a program that does not speak the accessibility interface is left to the wheel.
// Picked between two rows' fields, the fields pass under the point as the rows move: the wheel is
// turned on the form's scroll bar once a turn has shown it, every row is taken once and no value
// changes. Picked on a
// field, the one turn that tells what the wheel does there is turned back, and that page alone is
// taken, with a note; no key is typed into the field.
TEST_F(ScrollPrograms, AFormThatTheWheelAloneReachesKeepsItsValuesWhereverItIsPicked) {
  X11_TEST_SETUP();
  test::FakeInput input(x.display());
  const QRect rect(200, 150, 420, 360);
  struct Case {
    QString field;
    int start;  // 1: the first turn up stops at the top a pixel on, and shows no scroll bar
  } const cases[] = {{"gap", 200}, {"gap", 1}, {"combo", 200}, {"spin", 200}};
  for (const auto& [field, start] : cases) {
    SCOPED_TRACE(field.toStdString() + " from " + std::to_string(start));
    ViewsHelper helper(rect, "form", 40, start, false);
    const auto at = [&] { return QPoint(Said(helper.others(), field), Said(helper.others(), field, 2)); };
    ASSERT_TRUE(helper.WaitFor([&] {
      return helper.Ready() && helper.Top() == start && Said(helper.others(), field) >= 0 &&
             platform::CurrentServices().Windows().TopLevelWindowAt(at()) != 0;
    })) << "the form did not come up at its place";
    ASSERT_FALSE(Exposed(at())) << "the form is reached through the accessibility interface";
    const TScrollPages taken = TakeAt(helper, input, at(), false);
    const auto picture = StitchScrollPages(taken, 0, 0);
    ASSERT_TRUE(picture);
    ASSERT_TRUE(helper.WaitFor([&] { return helper.Top() == start; })) << "not put back: " << helper.Top();
    helper.Drain();
    QStringList values;
    for (const QString& line : helper.others())
      if (line.startsWith("value ")) values << line;
    if (field == "gap") {
      EXPECT_EQ(taken.note, "");
      EXPECT_EQ(picture->Height(), rect.height() - Said(helper.others(), "viewport") + Said(helper.others(), "content"));
      EXPECT_TRUE(values.isEmpty()) << values.join(", ").toStdString();
    } else {
      EXPECT_EQ(taken.pages.size(), 1u);
      EXPECT_NE(taken.note.find("non è scorsa"), std::string::npos) << taken.note;
      EXPECT_LE(values.size(), 2) << values.join(", ").toStdString();
      if (!values.isEmpty()) {
        EXPECT_TRUE(values.back().endsWith(" 500 gamma")) << values.join(", ").toStdString();
      }
    }
    EXPECT_FALSE(AnyKeyDown(x.display()));
  }
}

// The runs of white pixels down a column of the picture, each as where it starts and how long.
std::vector<std::pair<int, int>> WhiteRunsDown(const QImage& image, int x) {
  std::vector<std::pair<int, int>> runs;
  bool inRun = false;
  for (int y = 0; y < image.height(); ++y) {
    const bool white = (image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    if (white && inRun) ++runs.back().second;
    else if (white) runs.emplace_back(y, 1);
    inRun = white;
  }
  return runs;
}

// A stock GTK form of number fields, taken through its scroll bar, whose value GTK gives in
// pixels: every field's box is whole and at the same pitch from the one before all along the
// picture, so no seam between pages doubles or drops a row of pixels.
TEST_F(ScrollPrograms, AGtkFormOfNumberFieldsIsTakenEveryFieldAtTheSamePitch) {
  X11_TEST_SETUP();
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
  const QString yad = QStandardPaths::findExecutable("yad");
  if (yad.isEmpty()) GTEST_SKIP() << "yad is not installed";
  const int fields = 60;
  const QRect rect(200, 150, 420, 360);
  QStringList arguments = {"--form", "--scroll", "--title=ScrollYad",
                           QString("--geometry=%1x%2+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y())};
  for (int i = 1; i <= fields; ++i) arguments << QString("--field=Num%1:NUM").arg(i) << QString::number(i);
  QProcess form;
  form.start(yad, arguments);
  platform::WindowSource& windows = platform::CurrentServices().Windows();
  // A point on the first field's box, left of its number.
  const QPoint point = rect.topLeft() + QPoint(100, 18);
  ASSERT_TRUE(test::WaitUntil([&] {
    return windows.WindowTitle(windows.TopLevelWindowAt(point)) == "ScrollYad" && Exposed(point);
  })) << "the form did not come up or is not reached through the accessibility interface";
  test::FakeInput input(x.display());
  const TScrollPages taken = TakeAtPoint(input, point, true);
  EXPECT_EQ(taken.note, "");
  const auto picture = StitchScrollPages(taken, 0, 0);
  ASSERT_TRUE(picture);
  // The white inside of each field's box, down a column through the boxes.
  const auto boxes = WhiteRunsDown(picture->MemoryImage(), point.x() - rect.x());
  ASSERT_EQ(boxes.size(), static_cast<std::size_t>(fields)) << "a seam between pages cut a field's box in two";
  // The first field has the focus, whose frame is thicker: the pitch is taken after it.
  const int pitch = boxes[2].first - boxes[1].first;
  for (std::size_t i = 2; i < boxes.size(); ++i) {
    SCOPED_TRACE("Num" + std::to_string(i) + " to Num" + std::to_string(i + 1));
    EXPECT_EQ(boxes[i].first - boxes[i - 1].first, pitch);
    EXPECT_EQ(boxes[i].second, boxes[1].second);
  }
  form.kill();
  form.waitForFinished();
}

// The line or row of the helper whose colour a pixel has; 0 for a pixel of another colour.
int BandAt(const QImage& image, int x, int y) {
  const QRgb pixel = image.pixel(x, y);
  return qBlue(pixel) == 0xA5 ? qRed(pixel) + 256 * qGreen(pixel) : 0;
}

// The lines or rows down a column of the picture, each with the pixels it runs for.
std::vector<std::pair<int, int>> BandsDown(const QImage& image, int x) {
  std::vector<std::pair<int, int>> bands;
  int last = 0;
  for (int y = 0; y < image.height(); ++y) {
    const int band = BandAt(image, x, y);
    if (band != 0 && band == last)
      ++bands.back().second;
    else if (band != 0)
      bands.emplace_back(band, 1);
    last = band;
  }
  return bands;
}

TEST_F(ScrollPrograms, AViewBesideWhatStandsStillIsTakenEachLineOnceInOrderAndLeftWhereItWas) {
  X11_TEST_SETUP();
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
  // A text view right of a pane of notes in a splitter, picked on the text: moved by its scroll
  // bar, its lines a first line of 1 apart. A table whose first column another table laid over it
  // keeps in step, picked on a cell of the part that scrolls, its rows pixels from 0: Qt shows the
  // desktop's accessibility interface no scroll bar of a table, only its cells, so the wheel moves
  // it and puts it back within a notch of where it was.
  // Lines and rows have colours of their own: down a column of the picture each one comes once,
  // whole (a table's row but for the grid line below it, the text's last line with the margin
  // below it), in order, to the last.
  struct Case {
    const char* kind;
    int count, start, lowest, grid;
    bool byBar;
  } const cases[] = {{"splitter", 200, 89, 1, 0, true}, {"frozen", 300, 2000, 0, 1, false}};
  const QRect rect(200, 150, 420, 360);
  test::FakeInput input(x.display());
  for (const Case& c : cases) {
    for (const bool messages : {false, true}) {
      SCOPED_TRACE(std::string(c.kind) + (messages ? ", scroll messages" : ", keyboard"));
      ViewsHelper helper(rect, c.kind, c.count, c.start);
      const auto at = [&] {
        return c.byBar ? rect.center() : QPoint(Said(helper.others(), "cell"), Said(helper.others(), "cell", 2));
      };
      ASSERT_TRUE(helper.WaitFor([&] {
        return helper.Ready() && helper.Top() == c.start && helper.probe() >= 0 &&
               (!c.byBar || Exposed(at()));
      })) << "the view did not come up at its place or is not reached through the accessibility interface";
      const TScrollPages taken = TakeAt(helper, input, at(), messages);
      const auto picture = StitchScrollPages(taken, 0, 0);
      ASSERT_TRUE(picture);
      helper.Drain();
      EXPECT_EQ(taken.note, "");
      EXPECT_EQ(helper.Lowest(), c.lowest) << "brought to its top";
      const double slack = c.byBar ? 0 : 3 * helper.step();
      EXPECT_LE(std::abs(helper.Top() - c.start), slack) << "left where it was: " << Joined(helper.Tops());
      const auto bands = BandsDown(picture->MemoryImage(), helper.probe());
      std::vector<int> order, expected;
      for (const auto& band : bands) order.push_back(band.first);
      for (int n = 1; n <= c.count; ++n) expected.push_back(n);
      EXPECT_EQ(Joined(order), Joined(expected)) << "each line or row once, in order";
      for (std::size_t i = 0; i < bands.size(); ++i) {
        const double whole = helper.step() - c.grid;
        if (i + 1 < bands.size())
          EXPECT_NEAR(bands[i].second, whole, 0.5) << "line or row " << bands[i].first << " whole";
        else
          EXPECT_GE(bands[i].second, whole - 0.5) << "the last line or row whole";
      }
      if (!c.byBar) {
        EXPECT_EQ(picture->Height(), rect.height() - Said(helper.others(), "viewport") + Said(helper.others(), "content"));
      }
      for (const QString& line : helper.others())
        EXPECT_TRUE(QStringList({"cell", "content", "viewport"}).contains(line.section(' ', 0, 0)))
            << "typed into the field or moved the caret: " << line.toStdString();
      EXPECT_FALSE(AnyKeyDown(x.display()));
    }
  }
}

TEST_F(ScrollPrograms, APageOfLinksIsTakenWithoutFollowingALinkOrTypingIntoTheField) {
  X11_TEST_SETUP();
  test::FakeInput input(x.display());
  const QRect rect(200, 100, 500, 600);
  const int bands = 150, band = 30, start = 1500;
  for (const bool messages : {false, true}) {
    SCOPED_TRACE(messages ? "scroll messages" : "keyboard");
    ViewsHelper helper(rect, "links", bands, start);
    ASSERT_TRUE(helper.WaitFor([&] { return helper.Ready() && helper.Top() == start; }))
        << "the page did not come up at its place";
    input.Move(rect.center());  // over a link
    QPoint topLeft;
    const TScrollPages taken = TakeScrollPages(1, 0, messages, topLeft, 0);
    const auto picture = StitchScrollPages(taken, 0, 0);
    ASSERT_TRUE(picture);
    helper.Drain();
    EXPECT_TRUE(helper.others().isEmpty()) << "followed a link or typed into the field: "
                                           << helper.others().join(", ").toStdString();
    // Down a column right of the links' texts: the field once, then each band once, in order.
    const QImage image = picture->MemoryImage().convertToFormat(QImage::Format_RGB32);
    const int column = rect.width() / 2;
    int y = 0;
    while (y < image.height() && image.pixel(column, y) != qRgb(0, 0, 165)) ++y;
    ASSERT_GT(y, 20) << "the field above the page";
    ASSERT_LT(y, 100);
    for (int n = 0; n < bands; ++n)
      for (int row = 0; row < band; ++row, ++y)
        ASSERT_EQ(image.pixel(column, y), qRgb(n % 256, n / 256, 165)) << "band " << n << " row " << row;
    // A loaded machine may draw the last notches of the way back a while after the capture ended.
    EXPECT_TRUE(helper.WaitFor([&] { return std::abs(helper.Top() - start) <= 60; }))
        << "left where it was: " << helper.Top() << " after " << Joined(helper.Tops());
    EXPECT_FALSE(AnyKeyDown(x.display()));
  }
}

TEST_F(ScrollPrograms, APushButtonIsNeverPressedItsOnePageTakenWithANote) {
  X11_TEST_SETUP();
  test::FakeInput input(x.display());
  const QRect rect(200, 150, 420, 300);
  for (const bool messages : {false, true}) {
    SCOPED_TRACE(messages ? "scroll messages" : "keyboard");
    ViewsHelper helper(rect, "button", 0, 1);
    ASSERT_TRUE(helper.WaitFor([&] { return helper.Ready(); })) << "the button did not come up";
    input.Move(rect.center());  // on the button
    QPoint topLeft;
    const TScrollPages taken = TakeScrollPages(0, 0, messages, topLeft, 0);
    EXPECT_EQ(taken.pages.size(), 1u);
    EXPECT_NE(taken.note.find("non è scorsa"), std::string::npos) << taken.note;
    helper.Drain();
    EXPECT_TRUE(helper.others().isEmpty()) << "pressed the button or typed into the field: "
                                           << helper.others().join(", ").toStdString();
    EXPECT_FALSE(AnyKeyDown(x.display()));
  }
}

// Presses Escape on its own connection, as the user does, once the screen rectangle has shown
// `views` different pictures; gives up after the deadline.
class EscapeWhenMoved {
 public:
  EscapeWhenMoved(const QRect& rect, int views) : thread_([this, rect, views] { Run(rect, views); }) {}
  ~EscapeWhenMoved() {
    stop_ = true;
    thread_.join();
  }
  bool Pressed() const { return pressed_; }

 private:
  void Run(const QRect& rect, int views) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    const auto grab = [&] {
      XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x(), rect.y(), rect.width(), rect.height(),
                                AllPlanes, ZPixmap);
      std::string bytes(image->data, static_cast<std::size_t>(image->bytes_per_line) * image->height);
      XDestroyImage(image);
      return bytes;
    };
    std::string last = grab();
    int seen = 1;
    const bool reached = test::WaitUntil([&] {
      if (stop_) return true;
      std::string now = grab();
      if (now != last) ++seen;
      last = std::move(now);
      return seen >= views;
    });
    if (reached && !stop_) {
      const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
      XTestFakeKeyEvent(display, escape, True, CurrentTime);
      XTestFakeKeyEvent(display, escape, False, CurrentTime);
      XSync(display, False);
      pressed_ = true;
    }
    XCloseDisplay(display);
  }

  std::atomic<bool> stop_ = false, pressed_ = false;
  std::thread thread_;
};

TEST_F(ScrollPrograms, EscapeStopsTheCaptureOfAStockTextViewAndLeavesItWhereItWas) {
  X11_TEST_SETUP();
  test::FakeInput input(x.display());
  const QRect rect(200, 150, 420, 360);
  // Once the view has gone up and a few pages down again, and once it has only just moved.
  for (const int views : {12, 2}) {
    SCOPED_TRACE(std::to_string(views) + " views");
    ViewsHelper helper(rect, "readonly", 300, 150);
    ASSERT_TRUE(helper.WaitFor([&] { return helper.Ready() && Exposed(rect.center()); }))
        << "the text view did not come up or is not reached through the accessibility interface";
    helper.ForgetTops();
    input.Move(rect.center());
    std::string reason;
    {
      EscapeWhenMoved user(rect.adjusted(0, rect.height() / 4, 0, 0), views);  // below the field's caret
      try {
        QPoint topLeft;
        TakeScrollPages(1, 0, false, topLeft, 0);
      } catch (const EScrollCancelled& e) {
        reason = e.what();
      }
      ASSERT_TRUE(user.Pressed()) << "the capture ended before Escape was pressed";
    }
    EXPECT_NE(reason.find("Esc"), std::string::npos) << "not stopped by Escape: " << reason;
    helper.Drain();
    EXPECT_LE(std::abs(helper.Top() - 150), 1) << "left where it was: " << ::testing::PrintToString(helper.Tops());
    EXPECT_TRUE(helper.others().isEmpty()) << "Escape or another key reached the window: "
                                           << helper.others().join(", ").toStdString();
    EXPECT_FALSE(AnyKeyDown(x.display()));
  }
}

// Rows [from, from + rows) of the view hold more than one colour.
bool HasText(const TRawBMP& view, int from, int rows) {
  const QImage image = view.MemoryImage();
  for (int y = from; y < from + rows; ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != image.pixel(0, from)) return true;
  return false;
}

// The view but its last rows, where the pager writes its prompt.
std::unique_ptr<TRawBMP> AbovePrompt(const TRawBMP& view, int promptRows) {
  auto cut = std::make_unique<TRawBMP>();
  cut->CopyFromImage(view.MemoryImage().copy(0, 0, view.Width(), view.Height() - promptRows));
  return cut;
}

// Every page's rows but its first `top` and its last `bottom` show in the picture whole, each page
// below the one before: no line of the pages is lost.
bool ShowsEveryPageInOrder(const QImage& picture, const TScrollPages& taken, int top, int bottom) {
  const auto rowOf = [](const QImage& image, int y) {
    return QByteArray(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * image.depth() / 8);
  };
  std::vector<QByteArray> rows;
  for (int y = 0; y < picture.height(); ++y) rows.push_back(rowOf(picture, y));
  int from = 0;
  for (const auto& page : taken.pages) {
    const QImage lines = page->MemoryImage().convertToFormat(picture.format());
    const int height = lines.height() - top - bottom;
    const auto shownAt = [&](int at) {
      for (int y = 0; y < height; ++y)
        if (rows[static_cast<std::size_t>(at + y)] != rowOf(lines, top + y)) return false;
      return true;
    };
    int at = from;
    while (at + height <= picture.height() && !shownAt(at)) ++at;
    if (at + height > picture.height()) return false;
    from = at + 1;
  }
  return true;
}

// A file in the folder of `count` lines "line <number> of <count>", every number `digits` wide.
QString NumberedLinesFile(const QTemporaryDir& folder, int count, int digits) {
  QFile file(folder.filePath("lines.txt"));
  if (!file.open(QIODevice::WriteOnly)) return {};
  for (int i = 1; i <= count; ++i)
    file.write(QString("line %1 of %2\n").arg(i, digits, 10, QChar('0')).arg(count).toUtf8());
  return file.fileName();
}

// The inside of the terminal titled `title` at the point, once it shows there.
std::optional<QRect> TerminalAt(QPoint point, const std::string& title) {
  platform::WindowSource& windows = platform::CurrentServices().Windows();
  std::optional<QRect> rect;
  if (!test::WaitUntil([&] {
        rect = windows.ClientRect(windows.DeepestWindowAt(point));
        return windows.WindowTitle(windows.TopLevelWindowAt(point)) == title && rect;
      }))
    return std::nullopt;
  return rect;
}

// less in an xterm of `rows` rows, on a file of 600 numbered lines, started at `line` or, after
// a shell's lines, at line 120.
struct PagerCase {
  int rows;
  bool shellLinesBefore;
  int line = 120;
  // The pager's prompt: its own (a colon), or one that `-m` or `-M` make, which changes with every page.
  QString prompt = {};
};

// Takes the pager's pages by its keys: the file's lines once each, the picture ends with the last
// page, and the pager is left at its line. `shown`: the pager's screen at each height, started
// on its own; started after the shell's lines, it has drawn once it shows the same.
void PageThroughThePager(Display* display, const QString& xterm, const QString& less, const QString& file,
                         const PagerCase& c, std::map<int, std::unique_ptr<TRawBMP>>& shown) {
  const int rows = c.rows;
  SCOPED_TRACE(std::to_string(rows) + " rows from line " + std::to_string(c.line) +
               (c.shellLinesBefore ? ", after the shell's lines" : "") + (c.prompt.isEmpty() ? "" : ", less " + c.prompt.toStdString()));
  const QStringList options = c.prompt.isEmpty() ? QStringList() : QStringList(c.prompt);
  QStringList command{"-geometry", QString("80x%1+200+150").arg(rows), "-T", "ScrollPager", "-e"};
  if (c.shellLinesBefore)
    command << "sh" << "-c" << "seq -f 'shell %03g' 300; \"$0\" +120g \"$1\"; true" << less << file;
  else
    command << less << options << QString("+%1g").arg(c.line) << file;
  QProcess terminal;
  terminal.start(xterm, command);
  const QPoint point(400, 300);
  const std::optional<QRect> rect = TerminalAt(point, "ScrollPager");
  ASSERT_TRUE(rect) << "the terminal did not come up";
  // The pager has drawn its first screen once its prompt, written last, shows; the two last
  // lines are left out of the comparisons, where the prompt changes.
  const int line = rect->height() / rows;
  const int prompt = 2 * line;
  const int border = (rect->height() - rows * line) / 2;
  std::unique_ptr<TRawBMP> before;
  ASSERT_TRUE(test::WaitUntil([&] {
    before = GrabScreenOrThrow(*rect);
    if (c.shellLinesBefore) return ViewsAgree(*AbovePrompt(*before, prompt), *shown.at(rows));
    return HasText(*before, 0, prompt) && HasText(*before, rect->height() - prompt / 2, prompt / 2);
  })) << "the pager did not show its file";
  if (!c.shellLinesBefore) shown[rows] = AbovePrompt(*before, prompt);
  test::FakeInput input(display);
  const TScrollPages taken = TakeAtPoint(input, point, false);
  EXPECT_EQ(taken.note, "");
  ASSERT_GT(taken.pages.size(), 600u / rows) << "paged through the file";
  // The 600 lines once each, the prompt once and the terminal's inner border once above and
  // once below: the screen's lines but the prompt's, and the other lines of the file. A prompt
  // that changes with every page is not yet told from the lines where pages do not overlap: no
  // line is lost.
  const auto picture = StitchScrollPages(taken, 0, 0);
  ASSERT_TRUE(picture);
  const QImage stitched = picture->MemoryImage();
  EXPECT_TRUE(ShowsEveryPageInOrder(stitched, taken, border, line + border)) << "a page's lines are missing from the picture";
  if (c.prompt.isEmpty()) {
    EXPECT_EQ(picture->Height(), rect->height() + (600 - (rows - 1)) * line);
    EXPECT_TRUE(stitched.copy(0, stitched.height() - rect->height(), stitched.width(), rect->height()) ==
                taken.pages.back()->MemoryImage())
        << "the picture ends with the last page whole";
  }
  EXPECT_TRUE(ViewsAgree(*AbovePrompt(*GrabScreenOrThrow(*rect), prompt), *AbovePrompt(*before, prompt)))
      << "left at its line, not in its help";
  // The pager's own way to its first line shows what the first page showed.
  input.Key(XK_g);
  const auto firstPage = AbovePrompt(*taken.pages.front(), prompt);
  EXPECT_TRUE(test::WaitUntil([&] { return ViewsAgree(*AbovePrompt(*GrabScreenOrThrow(*rect), prompt), *firstPage); }))
      << "the first page is the file's first screen";
  EXPECT_FALSE(AnyKeyDown(display));
  terminal.kill();
  terminal.waitForFinished();
}

// Each case in turn, on a file of 600 lines, every line as wide as the others and ending alike,
// as a numbered listing's.
void PageThroughThePagerAt(Display* display, std::initializer_list<PagerCase> cases) {
  const QString xterm = QStandardPaths::findExecutable("xterm"), less = QStandardPaths::findExecutable("less");
  if (xterm.isEmpty() || less.isEmpty()) GTEST_SKIP() << "xterm and less are not installed";
  QTemporaryDir folder;
  const QString file = NumberedLinesFile(folder, 600, 4);
  ASSERT_FALSE(file.isEmpty());
  std::map<int, std::unique_ptr<TRawBMP>> shown;
  for (const PagerCase& c : cases) PageThroughThePager(display, xterm, less, file, c, shown);
}

// At 24, 40 and 60 rows. A page key moves the pager by a screen but its last line; at 60 rows the
// last key moves it ten lines, which leaves every line's last digit where it was; from line 50,
// the one Page Up to the top goes 49 lines. Started from a shell that wrote lines before, the
// terminal keeps those behind the pager's screen.
TEST_F(ScrollPrograms, APagerInATerminalIsPagedFromItsFirstLineAndLeftAtItsLine) {
  X11_TEST_SETUP();
  PageThroughThePagerAt(x.display(), {PagerCase{24, false}, PagerCase{40, false}, PagerCase{60, false},
                                      PagerCase{40, true}, PagerCase{60, false, 50}});
}

// At 41 and 21 rows the pages divide the file: none overlaps another, and lines paged by tens
// keep their last digit in place.
TEST_F(ScrollPrograms, APagerWhosePagesDivideTheFileIsTakenEachLineOnce) {
  X11_TEST_SETUP();
  PageThroughThePagerAt(x.display(), {PagerCase{41, false}, PagerCase{21, false}});
}

// A prompt that changes with every page (the share of the file shown, in reverse) leaves no
// columns still beside the lines' numbers but the last digits': pages that do not overlap are
// not matched at a line by what is left, and lose none of their lines.
TEST_F(ScrollPrograms, APagerWhosePromptChangesWithEveryPageLosesNoLine) {
  X11_TEST_SETUP();
  PageThroughThePagerAt(x.display(), {PagerCase{41, false, 120, "-m"}, PagerCase{31, false, 120, "-m"},
                                      PagerCase{21, false, 1, "-M"}});
}

// Types a command of letters and digits, whose key symbols are their own codes.
void Type(test::FakeInput& input, const std::string& keys) {
  for (const char key : keys) input.Key(static_cast<unsigned char>(key));
}

// Rows [from, from + rows) of the picture right of column `left`.
QImage Strip(const QImage& picture, int left, int from, int rows) {
  return picture.copy(left, from, picture.width() - left, rows);
}

// An editor in a terminal writes its ruler (the cursor's line and column) on the terminal's last
// row, which changes with every page, and pages by a screen but two lines, the cursor five lines
// into the new page; at the end it shows its last lines at its top, the cursor among the lines the
// page before showed. The picture shows the file's lines once each, in order, with no ruler
// between them.
TEST_F(ScrollPrograms, AnEditorInATerminalIsTakenEachLineOnceWithoutItsRulerBetweenPages) {
  X11_TEST_SETUP();
  const QString xterm = QStandardPaths::findExecutable("xterm"), vim = QStandardPaths::findExecutable("vim");
  if (xterm.isEmpty() || vim.isEmpty()) GTEST_SKIP() << "xterm and vim are not installed";
  QTemporaryDir folder;
  constexpr int kLines = 400, kRows = 40;
  const QString file = NumberedLinesFile(folder, kLines, 3);
  ASSERT_FALSE(file.isEmpty());
  QProcess terminal;
  // Line 101 at the top, the cursor on line 120; the editor's own defaults (a ruler, the cursor
  // kept five lines from the screen's ends), started from a shell as a user does.
  terminal.start(xterm, {"-geometry", QString("90x%1+200+150").arg(kRows), "-T", "ScrollEditor", "-e", "sh", "-c",
                         "\"$0\" -u DEFAULTS -i NONE -c 'normal! 101ggzt19j' \"$1\"; true", vim, file});
  const QPoint point(400, 300);
  const std::optional<QRect> rect = TerminalAt(point, "ScrollEditor");
  ASSERT_TRUE(rect) << "the terminal did not come up";
  const int line = rect->height() / kRows, border = (rect->height() - kRows * line) / 2;
  const int textRows = kRows - 1;
  // The ruler is written last.
  ASSERT_TRUE(test::WaitUntil([&] {
    const auto screen = GrabScreenOrThrow(*rect);
    return HasText(*screen, border, line) && HasText(*screen, border + textRows * line, line);
  })) << "the editor did not show its file";
  test::FakeInput input(x.display());
  const TScrollPages taken = TakeAtPoint(input, point, false);
  EXPECT_EQ(taken.note, "");
  const auto picture = StitchScrollPages(taken, 0, 0);
  ASSERT_TRUE(picture);
  const QImage stitched = picture->MemoryImage();
  const int belowText = rect->height() - border - textRows * line;
  const QImage lastPage = taken.pages.back()->MemoryImage();
  EXPECT_TRUE(stitched.copy(0, stitched.height() - belowText, stitched.width(), belowText) ==
              lastPage.copy(0, lastPage.height() - belowText, lastPage.width(), belowText))
      << "the picture ends with the last page's ruler";
  // The file's lines as the editor shows them, a screen at a time from each line at its top, are
  // the picture's below the terminal's border, right of the first column, where the cursor is.
  const int left = border + (rect->width() - 2 * border) / 90;
  for (int top = 1; top <= kLines; top += textRows) {
    SCOPED_TRACE("lines from " + std::to_string(top));
    const int shown = std::min(textRows, kLines + 1 - top);
    const int at = border + (top - 1) * line;
    ASSERT_LE(at + shown * line, stitched.height());
    // The cursor five lines below the top, as the editor keeps it.
    Type(input, std::to_string(top == 1 ? 1 : top + 5) + "ggzt");
    const QImage inPicture = Strip(stitched, left, at, shown * line);
    ASSERT_TRUE(test::WaitUntil([&] {
      return Strip(GrabScreenOrThrow(*rect)->MemoryImage(), left, border, shown * line) == inPicture;
    })) << "the lines are not at their place in the picture";
  }
  EXPECT_FALSE(AnyKeyDown(x.display()));
  terminal.kill();
  terminal.waitForFinished();
}

// A terminal follows its program's output back to its last line, however far the wheel turned
// it up: the capture says the view cannot be brought to its top, while the output goes on.
TEST_F(ScrollPrograms, ATerminalFollowingItsProgramsOutputIsNotChasedToItsTop) {
  X11_TEST_SETUP();
  const QString xterm = QStandardPaths::findExecutable("xterm");
  if (xterm.isEmpty()) GTEST_SKIP() << "xterm is not installed";
  QProcess terminal;
  // Twenty seconds of output, then none: a capture still turning the wheel by then would reach
  // the top and take the terminal's lines.
  terminal.start(xterm, {"-geometry", "80x30+200+150", "-T", "ScrollFollow", "-e", "sh", "-c",
                         "seq -f 'shell %03g' 300; i=0; while [ $i -lt 200 ]; do echo tick $i; i=$((i+1)); "
                         "sleep 0.1; done; echo done; exec sleep 600"});
  const QPoint point(400, 300);
  ASSERT_TRUE(TerminalAt(point, "ScrollFollow")) << "the terminal did not come up";
  test::FakeInput input(x.display());
  std::string told;
  try {
    TakeAtPoint(input, point, false);
  } catch (const EScrollCapture& e) {
    told = e.what();
  }
  EXPECT_NE(told.find("al suo inizio"), std::string::npos) << "no box: \"" << told << "\"";
  EXPECT_FALSE(AnyKeyDown(x.display()));
  terminal.kill();
  terminal.waitForFinished();
}

}  // namespace
}  // namespace ravelo

