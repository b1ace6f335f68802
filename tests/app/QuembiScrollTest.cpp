// Ravelo's scrolling capture of a page shown in Quembi, reached through the page's own scroll as
// the desktop's accessibility interface gives it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <optional>
#include <string>

#include "capture/Scrollcapture.h"
#include "capture/Screengrabber.h"
#include "capture/Scrollviews.h"
#include "platform/Services.h"
#include "tests/capture/AccessibleDesktop.h"
#include "tests/capture/CaptureTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

#include <X11/keysym.h>

namespace ravelo {
namespace {

using QuembiScroll = test::AccessibleDesktopTest;
using test::AnyKeyDown;
using test::Exposed;

// A page of `bands` bands of 30 pixels, band n coloured (n mod 256, n / 256, 0xA5), and after
// every eighth a `<pre>` block of 150 pixels coloured 0xFAFAD2 that scrolls its own lines.
constexpr int kBand = 30, kBlock = 150;
const QRgb kBlockColour = qRgb(0xfa, 0xfa, 0xd2);
bool BlockAfter(int band, int bands) { return band % 8 == 7 && band != bands - 1; }

QByteArray PageWithBlocks(int bands) {
  QByteArray html = "<html><head><style>body{margin:0} div{height:30px} pre{height:150px;margin:0;overflow:auto;"
                    "background:#fafad2;font:12px monospace}</style></head><body>";
  for (int n = 0; n < bands; ++n) {
    html += QString("<div style=\"background:rgb(%1,%2,165)\"></div>").arg(n % 256).arg(n / 256).toUtf8();
    if (!BlockAfter(n, bands)) continue;
    html += "<pre>";
    for (int line = 1; line <= 40; ++line) html += QString("block %1 line %2\n").arg(n / 8).arg(line).toUtf8();
    html += "</pre>";
  }
  return html + "</body></html>";
}

// Quembi as Ravelo starts it, on its own data folder, found by its window; killed at the end.
class QuembiProgram {
 public:
  explicit QuembiProgram(const std::string& data) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    environment.insert("XDG_DATA_HOME", QString::fromStdString(data));
    process_.setProcessEnvironment(environment);
    process_.start(RAVELO_QUEMBI, {"Italiano"});
  }
  ~QuembiProgram() {
    process_.kill();
    process_.waitForFinished();
  }
  QuembiProgram(const QuembiProgram&) = delete;
  QuembiProgram& operator=(const QuembiProgram&) = delete;

  // The client rectangle of its main window once it shows.
  std::optional<QRect> MainWindow(Display* display) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return std::nullopt;
    std::optional<QRect> found;
    platform::WindowSource& windows = platform::CurrentServices().Windows();
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      if (windows.ProcessOf(children[i]) == process_.processId()) found = windows.ClientRect(children[i]);
    }
    if (children) XFree(children);
    return found;
  }

 private:
  QProcess process_;
};

// Types a path of lower-case letters, digits, '/', '.' and '-', keys that give them unshifted.
void TypePath(test::FakeInput& input, const std::string& path) {
  for (const char c : path) {
    input.Key(c == '/' ? XK_slash : c == '.' ? XK_period : c == '-' ? XK_minus : static_cast<unsigned long>(c));
  }
}

// The first row at or below `from` of the column whose pixel is `colour`; -1 for none.
int RowOf(const QImage& image, int column, QRgb colour, int from = 0) {
  for (int y = from; y < image.height(); ++y)
    if (image.pixel(column, y) == colour) return y;
  return -1;
}

TEST_F(QuembiScroll, AWebPageInQuembiPickedOnABlockThatScrollsItselfIsTakenByThePagesScrollWithTheBlocksLeftAlone) {
  X11_TEST_SETUP();
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
  test::FakeInput input(x.display());
  const int bands = 60;
  // A path that the keys type as it is.
  const std::string folder = "/tmp/ravelo-quembi-" + std::to_string(QCoreApplication::applicationPid());
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  const auto removeFolder = qScopeGuard([&] { QDir(QString::fromStdString(folder)).removeRecursively(); });
  QFile page(QString::fromStdString(folder + "/page.html"));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly) && page.write(PageWithBlocks(bands)) > 0);
  page.close();
  test::TempDir data;
  QuembiProgram quembi(data.Path());
  std::optional<QRect> window;
  ASSERT_TRUE(test::WaitUntil([&] { return (window = quembi.MainWindow(x.display())).has_value(); }))
      << "Quembi did not come up";
  // Into the address box, in the middle of the bar of buttons at the top.
  input.Click(window->topLeft() + QPoint(window->width() / 2, 19));
  TypePath(input, page.fileName().toStdString());
  input.Key(XK_Return);
  // The page is shown once its first band is; then its first block, a column right of its lines.
  QImage shown;
  int column = 0, first = -1, block = -1;
  ASSERT_TRUE(test::WaitUntil([&] {
    shown = GrabScreenOrThrow(*window)->MemoryImage().convertToFormat(QImage::Format_RGB32);
    column = shown.width() * 3 / 4;
    first = RowOf(shown, column, qRgb(0, 0, 165));
    block = first < 0 ? -1 : RowOf(shown, column, kBlockColour, first);
    return first >= 0 && block >= 0 && block + kBlock < shown.height();
  })) << "Quembi did not show the page";
  const QPoint onBlock = window->topLeft() + QPoint(column, block + kBlock / 2);
  // The page's top down to the end of its first block; the address box above, with its caret,
  // is left out.
  const QRect top(window->x(), window->y() + first, window->width(), block + kBlock - first);
  ASSERT_TRUE(test::WaitUntil([&] { return Exposed(onBlock); }))
      << "the page is not reached through the accessibility interface";
  const auto before = GrabScreenOrThrow(top);
  input.Move(onBlock);
  QPoint topLeft;
  const TScrollPages taken = TakeScrollPages(1, 0, false, topLeft, 0);
  const auto picture = StitchScrollPages(taken, 0, 0);
  ASSERT_TRUE(picture);
  EXPECT_EQ(taken.note, "");
  // The blocks show their first lines and the page its top, as before the capture.
  EXPECT_TRUE(test::WaitUntil([&] { return ViewsAgree(*GrabScreenOrThrow(top), *before); }))
      << "the page or a block was left scrolled";
  // Down the column: what stands above the page once, then each band and each block once, in
  // order.
  const QImage image = picture->MemoryImage().convertToFormat(QImage::Format_RGB32);
  int y = first;
  ASSERT_EQ(RowOf(image, column, qRgb(0, 0, 165)), first) << "what stands above the page";
  for (int n = 0; n < bands; ++n) {
    for (int row = 0; row < kBand; ++row, ++y)
      ASSERT_EQ(image.pixel(column, y), qRgb(n % 256, n / 256, 165)) << "band " << n << " row " << row;
    if (!BlockAfter(n, bands)) continue;
    for (int row = 0; row < kBlock; ++row, ++y)
      ASSERT_EQ(image.pixel(column, y), kBlockColour) << "block after band " << n << " row " << row;
  }
  EXPECT_FALSE(AnyKeyDown(x.display()));
}

}  // namespace
}  // namespace ravelo
