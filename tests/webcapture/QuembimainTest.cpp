#include "webcapture/Quembimain.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sys/resource.h>

#include "controls/PngButton.h"
#include "foundation/AtomicFile.h"
#include "foundation/SystemError.h"
#include "imaging/Bmpfile.h"
#include "platform/HandBack.h"
#include "platform/Termination.h"
#include "webcapture/Wholepagecapture.h"
#include "tests/support/Display.h"
#include "tests/support/FilePermissions.h"
#include "tests/support/TempDir.h"
#include "tests/ui/LanguageCheck.h"
#include "tests/webcapture/QuembiFixture.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

using test::QuembiWindow;
using test::RunScript;
using test::WaitFor;
using test::WaitUntil;

// The rows of the row page: row y drawn in rgb(y % 256, y / 256, 77).
void ExpectPageRows(const TBmpImage& bmp, int rows) {
  ASSERT_EQ(bmp.Height, rows);
  for (int y = 0; y < rows; ++y)
    ASSERT_EQ(bmp.ColorAt(5, y), static_cast<std::uint32_t>(((y % 256) << 16) | ((y / 256) << 8) | 77)) << "row " << y;
}

TEST_F(QuembiWindow, WholePageAndViewAreHandedBackRowForRowAndTheViewIsRestored) {
  REQUIRE_DISPLAY();
  const auto receiver = Receiver();
  const auto form = Open(Arguments(*receiver));
  ASSERT_TRUE(Load(*form, server_->Url("rows.html")));
  RunScript(*form, "window.scrollTo(0, 500)");
  boxes_.clear();  // the test program has no language files
  ASSERT_TRUE(Run(*form, &TFormQuembiMain::CapturePage));
  EXPECT_EQ(RunScript(*form, "window.scrollY").toInt(), 500);
  ASSERT_TRUE(Run(*form, &TFormQuembiMain::CaptureView));
  EXPECT_TRUE(boxes_.empty());
  const TBmpImage page = HandedBack(0);
  EXPECT_EQ(page.Width, form->WebBrowser->width());
  ExpectPageRows(page, 3000);
  const TBmpImage view = HandedBack(1);
  EXPECT_EQ(QSize(view.Width, view.Height), form->WebBrowser->size());
  EXPECT_EQ(view.ColorAt(5, 0), static_cast<std::uint32_t>((500 % 256) << 16 | (500 / 256) << 8 | 77));
  // The receiver hears of both numbers.
  EXPECT_TRUE(WaitUntil([&] { return received_.size() >= 2; })) << "the receiver heard of " << received_.size();
  EXPECT_EQ(received_, (std::vector<std::int64_t>{0, 1}));
}

// What row y (CSS pixels) of the band page shows: band i is 20 rows of rgb(i % 256,
// 40 + 16 * (i / 256), 200), below a fixed black header of 60 rows, or with a magenta sticky bar
// of 40 rows after the first 400.
std::uint32_t BandColor(const std::string& header, double y) {
  if (header == "fixed") {
    if (y < 60) return 0x000000;
    y -= 60;
  } else if (header == "sticky" && y >= 400) {
    if (y < 440) return 0xff00ff;
    y -= 40;
  }
  const int i = static_cast<int>(y / 20);
  return static_cast<std::uint32_t>((i % 256) << 16 | (40 + 16 * (i / 256)) << 8 | 200);
}

// Every row of a whole-page capture of the band page against the page drawn at `scale` device
// pixels per CSS pixel, and a scroll bar drawn once along the page's height.
void ExpectBands(const TBmpImage& bmp, const std::string& header, int bands, double scale, int viewWidth) {
  const int cssRows = bands + (header == "fixed" ? 60 : header == "sticky" ? 40 : 0);
  ASSERT_EQ(bmp.Height, std::lround(cssRows * scale));
  ASSERT_EQ(bmp.Width, viewWidth);
  const int x = static_cast<int>(std::lround(5 * scale));
  for (int y = 0; y < bmp.Height; ++y)
    ASSERT_EQ(bmp.ColorAt(x, y), BandColor(header, (y + 0.5) / scale))
        << "device row " << y << " of " << bmp.Height << " (CSS row " << (y + 0.5) / scale << ")";
  // The bar's track between its ends is one colour: no copies of the bar or its thumb.
  const int bar = bmp.Width - 2;
  const int end = static_cast<int>(40 * scale);
  for (int y = end; y < bmp.Height - end; ++y)
    ASSERT_EQ(bmp.ColorAt(bar, y), bmp.ColorAt(bar, bmp.Height / 2)) << "bar row " << y;
}

void SetZoom(TFormQuembiMain& form, double zoom) {
  form.WebBrowser->setZoomFactor(zoom);
  ASSERT_TRUE(WaitUntil([&] { return std::abs(RunScript(form, "devicePixelRatio").toDouble() - zoom) < 0.01; }))
      << "the page did not take the zoom " << zoom;
}

TEST_F(QuembiWindow, WholePagesComeOutDrawnOnceRowForRowAndTheViewIsPutBack) {
  REQUIRE_DISPLAY();
  const auto receiver = Receiver();
  const auto form = Open(Arguments(*receiver));
  struct Case {
    const char* query;
    std::string header;
    int bands;
    double zoom;
  };
  const Case cases[] = {
      {"h=5000&header=fixed", "fixed", 5000, 1},
      {"h=5000&header=sticky", "sticky", 5000, 1},
      {"h=3000&header=fixed", "fixed", 3000, 1.3},
      {"h=40000", "", 40000, 1},
      // The page rewrites its address (history entry and anchor) while it scrolls.
      {"h=5000&rewrite=1", "", 5000, 1},
  };
  std::int64_t number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    ASSERT_TRUE(Load(*form, server_->Url(QStringLiteral("bands.html?") + QString::fromLatin1(c.query))));
    SetZoom(*form, c.zoom);
    // As a user sees it before capturing: shown, not only loaded.
    ASSERT_TRUE(WaitUntil([&] {
      return form->WebBrowser->grab().toImage().pixel(5, 200) ==
             QColor(BandColor(c.header, 200 / c.zoom / form->WebBrowser->devicePixelRatioF())).rgb();
    })) << "the page was never shown";
    RunScript(*form, "window.scrollTo(0, 700)");
    const double scrolled = RunScript(*form, "window.scrollY").toDouble();
    ASSERT_TRUE(Run(*form, &TFormQuembiMain::CapturePage));
    ASSERT_TRUE(fs::exists(platform::HandBackFolder() + "/" + platform::HandBackFileName(number)))
        << "no capture was handed back";
    const double scale = c.zoom * form->WebBrowser->devicePixelRatioF();
    ExpectBands(HandedBack(number++), c.header, c.bands, scale,
                static_cast<int>(std::lround(form->WebBrowser->width() * form->WebBrowser->devicePixelRatioF())));
    EXPECT_EQ(RunScript(*form, "window.scrollY").toDouble(), scrolled);
    // The page's fixed and sticky elements are as they were.
    EXPECT_EQ(RunScript(*form, "document.querySelectorAll('[style*=important]').length").toInt(), 0);
  }
}

// Starts the test under way again in a process of its own with `environment` added to this
// one's; what it says is gathered in `said`.
void StartThisTestAgain(QProcess& child, const std::map<QString, QString>& environment, QString& said) {
  QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : environment) all.insert(name, value);
  child.setProcessEnvironment(all);
  child.setProcessChannelMode(QProcess::MergedChannels);
  const std::string filter = std::string("--gtest_filter=QuembiWindow.") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
  QObject::connect(&child, &QProcess::readyRead, [&] { said += QString::fromUtf8(child.readAll()); });
  child.start(QCoreApplication::applicationFilePath(), {QString::fromStdString(filter)});
}

// QT_SCALE_FACTOR is read when the application starts: the test runs itself again with it. The
// run inside holds no lock of the display: this one holds it for both.
TEST_F(QuembiWindow, AtADevicePixelRatioOfTwoPageAndViewAreTwiceTheCssPixels) {
  if (qgetenv("RAVELO_TEST_SCALED_RUN") != "1") {
    REQUIRE_DISPLAY();
    QProcess child;
    QString said;
    StartThisTestAgain(child, {{"QT_SCALE_FACTOR", "2"}, {"RAVELO_TEST_SCALED_RUN", "1"}}, said);
    ASSERT_TRUE(WaitUntil([&] { return child.state() == QProcess::NotRunning; }, 300000))
        << "the run at scale factor 2 did not end within 300 s: " << said.toStdString();
    said += QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("[  PASSED  ] 1 test"))) << said.toStdString();
    return;
  }
  const auto receiver = Receiver();
  const auto form = Open(Arguments(*receiver));
  ASSERT_EQ(form->WebBrowser->devicePixelRatioF(), 2);
  ASSERT_TRUE(Load(*form, server_->Url("bands.html?h=3000&header=fixed")));
  ASSERT_TRUE(WaitUntil([&] {
    return form->WebBrowser->grab().toImage().pixel(10, 400) == QColor(BandColor("fixed", 200)).rgb();
  })) << "the page was never shown";
  ASSERT_TRUE(Run(*form, &TFormQuembiMain::CapturePage));
  ASSERT_TRUE(Run(*form, &TFormQuembiMain::CaptureView));
  const int width = 2 * form->WebBrowser->width();
  ExpectBands(HandedBack(0), "fixed", 3000, 2, width);
  const TBmpImage view = HandedBack(1);
  EXPECT_EQ(QSize(view.Width, view.Height), 2 * form->WebBrowser->size());
  EXPECT_EQ(view.ColorAt(10, 130), BandColor("fixed", 65));
}

// Ended by SIGTERM while it captures a whole page, Quembi goes as on a close and leaves no
// picture's file behind. The test runs itself again as the program that is ended; the
// run inside holds no lock of the display: this one holds it for both.
TEST_F(QuembiWindow, EndedBySigtermDuringACaptureItLeavesNoFileBehind) {
  if (qgetenv("RAVELO_TEST_TERMINATED_RUN") != "1") {
    REQUIRE_DISPLAY();
    QProcess child;
    QString said;
    StartThisTestAgain(child, {{"RAVELO_TEST_TERMINATED_RUN", "1"}}, said);
    ASSERT_TRUE(WaitUntil([&] { return said.contains(QStringLiteral("capture under way")) ||
                                       child.state() == QProcess::NotRunning; }, 300000))
        << "the capture inside did not start within 300 s: " << said.toStdString();
    ASSERT_TRUE(said.contains(QStringLiteral("capture under way"))) << said.toStdString();
    ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return child.state() == QProcess::NotRunning; }, 120000))
        << "the program did not end after SIGTERM: " << said.toStdString();
    said += QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the signal killed the program: " << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("[  PASSED  ] 1 test"))) << said.toStdString();
    return;
  }
  ASSERT_TRUE(platform::QuitOnTermination());
  const auto receiver = Receiver();
  auto form = Open(Arguments(*receiver));
  // Sections come one by one for a minute: the capture watches them long past the signal.
  ASSERT_TRUE(Load(*form, server_->Url("sections.html?via=events&every=400&n=150")));
  const auto files = [] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(platform::HandBackFolder())) names.push_back(entry.path().string());
    return names;
  };
  // The picture's file has no name while it is written: it is seen among this program's open files.
  const auto writing = [folder = platform::HandBackFolder() + "/"] {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      if (fs::read_symlink(entry.path(), error).string().starts_with(folder)) return true;
    }
    return false;
  };
  form->CapturePage();
  ASSERT_TRUE(WaitUntil(writing)) << "the capture made no file";
  std::printf("capture under way\n");
  std::fflush(stdout);
  QCoreApplication::exec();
  form.reset();
  EXPECT_TRUE(files().empty()) << "left behind: " << files().front();
}

TEST_F(QuembiWindow, APageThatHasDrawnButNeverFinishesLoadingIsCaptured) {
  REQUIRE_DISPLAY();
  test::PageServer endless(RAVELO_PAGES_DIR, test::PageServer::Mode::kEndless);
  ASSERT_TRUE(endless.Running()) << endless.Failure().toStdString();
  const auto receiver = Receiver();
  const auto form = Open(Arguments(*receiver));
  // The captures wait this long for the load that never ends, then take the page as drawn.
  form->LoadWaitMs = 500;
  const auto places = [&] {
    std::vector<int> x;
    for (const QWidget* control : {static_cast<QWidget*>(form->BtnGo), static_cast<QWidget*>(form->BtnCattura),
                                   static_cast<QWidget*>(form->BtnAltroCattura)})
      x.push_back(control->mapTo(form.get(), QPoint()).x());
    return x;
  };
  const std::vector<int> idle = places();
  bool finished = false;
  QObject::connect(form->WebBrowser, &QWebEngineView::loadFinished, [&] { finished = true; });
  form->EditS_URL->setEditText(endless.Url("bands.html?h=3000&header=fixed"));
  form->NavigateToTypedUrl();
  ASSERT_TRUE(WaitUntil([&] {
    return form->WebBrowser->grab().toImage().pixel(10, 100) == QColor(BandColor("fixed", 100)).rgb();
  })) << "the page was never drawn";
  // The busy indicator shows; the controls beside it keep their places.
  EXPECT_TRUE(form->GifProgress->isVisible());
  EXPECT_EQ(places(), idle);
  ASSERT_TRUE(Run(*form, &TFormQuembiMain::CaptureView)) << "Cattura vista did nothing";
  ASSERT_TRUE(Run(*form, &TFormQuembiMain::CapturePage)) << "Cattura did nothing";
  EXPECT_FALSE(finished) << "the page finished loading: the test shows nothing";
  EXPECT_EQ(HandedBack(0).ColorAt(10, 100), BandColor("fixed", 100));
  ExpectBands(HandedBack(1), "fixed", 3000, 1, form->WebBrowser->width());
}

// A script that never ends loading holds the page's load for ever: a whole-page capture waits
// for the load only while the page loads anything new, then leaves the rest to its watch.
TEST_F(QuembiWindow, AWholePageCaptureDoesNotWaitForALoadThatHasStoppedBringingAnything) {
  REQUIRE_DISPLAY();
  const auto receiver = Receiver();
  const auto form = Open(Arguments(*receiver));
  // Far beyond the wait for the capture to end.
  form->LoadWaitMs = 3600000;
  bool finished = false;
  QObject::connect(form->WebBrowser, &QWebEngineView::loadFinished, [&] { finished = true; });
  form->EditS_URL->setEditText(server_->Url("bands.html?h=3000&hang=1"));
  form->NavigateToTypedUrl();
  ASSERT_TRUE(WaitUntil([&] {
    return form->WebBrowser->grab().toImage().pixel(10, 100) == QColor(BandColor("", 100)).rgb();
  })) << "the page was never drawn";
  boxes_.clear();
  ASSERT_TRUE(Run(*form, &TFormQuembiMain::CapturePage)) << "the capture waited for the load that never ends";
  EXPECT_FALSE(finished) << "the page finished loading: the test shows nothing";
  ExpectBands(HandedBack(0), "", 3000, 1, form->WebBrowser->width());
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// A page whose server has not answered when the wait for its load ends is not there to be
// captured whole: the view still shows the page before it, which is not handed back instead.
TEST_F(QuembiWindow, AWholePageWhoseDocumentHasNotComeWhenTheWaitEndsIsNotCaptured) {
  REQUIRE_DISPLAY();
  const auto receiver = Receiver();
  const auto form = Open(Arguments(*receiver));
  ASSERT_TRUE(Load(*form, server_->Url("rows.html")));
  form->LoadWaitMs = 500;
  form->EditS_URL->setEditText(server_->Url("rows.html?delay=20000"));
  ASSERT_TRUE(WaitFor(form->WebBrowser, &QWebEngineView::loadStarted, [&] { form->NavigateToTypedUrl(); }));
  boxes_.clear();
  ASSERT_TRUE(Run(*form, &TFormQuembiMain::CapturePage)) << "the capture did not end";
  EXPECT_FALSE(form->Capturing());
  ASSERT_EQ(boxes_.size(), 1u) << "nothing was said";
  EXPECT_EQ(boxes_[0], PageNotReadyText());
  EXPECT_FALSE(fs::exists(platform::HandBackFolder() + "/Quembi_0"));
  EXPECT_TRUE(received_.empty());
}

TEST_F(QuembiWindow, APageBeyondTheMemoryBudgetIsCutRowForRowAndTheUserTold) {
  REQUIRE_DISPLAY();
  const auto receiver = Receiver();
  const auto form = Open(Arguments(*receiver));
  ASSERT_TRUE(Load(*form, server_->Url("rows.html")));
  form->PageBudget = 54 + std::int64_t{(form->WebBrowser->width() * 3 + 3) / 4 * 4} * 1000;
  boxes_.clear();
  ASSERT_TRUE(Run(*form, &TFormQuembiMain::CapturePage));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("1000"), std::string::npos) << boxes_[0];
  ExpectPageRows(HandedBack(0), 1000);
}

TEST_F(QuembiWindow, QuickCapturesGetTheNextNumbersAndOnePageCaptureRunsAtATime) {
  REQUIRE_DISPLAY();
  const auto receiver = Receiver();
  const auto form = Open(Arguments(*receiver));
  ASSERT_TRUE(Load(*form, server_->Url("rows.html")));
  form->CaptureView();
  form->CaptureView();
  const std::string folder = platform::HandBackFolder() + "/";
  EXPECT_TRUE(fs::exists(folder + "Quembi_0"));
  EXPECT_TRUE(fs::exists(folder + "Quembi_1"));
  ASSERT_TRUE(WaitFor(form.get(), &TFormQuembiMain::CaptureDone, [&] {
    form->CapturePage();
    form->CapturePage();  // ignored: the first is running
    form->CaptureView();  // ignored as well
  }));
  EXPECT_TRUE(WaitUntil([&] { return received_.size() >= 3; })) << "the receiver heard of " << received_.size();
  EXPECT_EQ(received_, (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_TRUE(fs::exists(folder + "Quembi_2"));
  EXPECT_FALSE(fs::exists(folder + "Quembi_3"));
  EXPECT_FALSE(form->Capturing());
}

TEST_F(QuembiWindow, NothingIsCapturedBeforeAPageHasLoaded) {
  REQUIRE_DISPLAY();
  const auto receiver = Receiver();
  const auto form = Open(Arguments(*receiver));
  bool done = false;
  QObject::connect(form.get(), &TFormQuembiMain::CaptureDone, form.get(), [&] { done = true; });
  form->CapturePage();
  form->CaptureView();
  EXPECT_FALSE(form->Capturing());
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_FALSE(done);
  EXPECT_FALSE(fs::exists(platform::HandBackFolder() + "/Quembi_0"));
  EXPECT_TRUE(received_.empty());
}

TEST_F(QuembiWindow, NavigatingCancelsARunningPageCapture) {
  REQUIRE_DISPLAY();
  const auto receiver = Receiver();
  const auto form = Open(Arguments(*receiver));
  ASSERT_TRUE(Load(*form, server_->Url("rows.html?rows=20000")));
  boxes_.clear();
  EXPECT_TRUE(WaitFor(form.get(), &TFormQuembiMain::CaptureDone, [&] {
    form->CapturePage();
    form->EditS_URL->setEditText(server_->Url("rows.html?rows=100"));
    form->NavigateToTypedUrl();
  }));
  EXPECT_FALSE(form->Capturing());
  EXPECT_FALSE(fs::exists(platform::HandBackFolder() + "/Quembi_0"));
  ASSERT_EQ(boxes_.size(), 1u) << "the cancelled capture was not reported";
  EXPECT_NE(boxes_[0].find("annullata"), std::string::npos) << boxes_[0];
}

// The renderer of the page ends, with no capture or under a whole-page capture: the user is
// told, nothing is handed back, and the page loaded again is captured as before.
TEST_F(QuembiWindow, ARendererThatEndsIsReportedFailsTheCaptureAndAReloadCapturesAgain) {
  REQUIRE_DISPLAY();
  const auto receiver = Receiver();
  const auto form = Open(Arguments(*receiver));
  int next = 0;  // the number of the next hand-back
  for (const bool underCapture : {false, true}) {
    SCOPED_TRACE(underCapture ? "under a capture" : "with no capture");
    ASSERT_TRUE(Load(*form, server_->Url("rows.html?rows=20000")));
    const qint64 pid = form->WebBrowser->page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    boxes_.clear();
    received_.clear();
    if (underCapture) {
      EXPECT_TRUE(WaitFor(form.get(), &TFormQuembiMain::CaptureDone, [&] {
        form->CapturePage();
        ::kill(static_cast<pid_t>(pid), SIGKILL);
      })) << "the capture did not end";
    } else {
      ::kill(static_cast<pid_t>(pid), SIGKILL);
      EXPECT_TRUE(WaitUntil([&] { return !boxes_.empty(); })) << "the user was not told";
    }
    EXPECT_FALSE(form->Capturing());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("terminato"), std::string::npos) << boxes_[0];
    // The blank view is not captured either.
    form->CaptureView();
    EXPECT_FALSE(form->Capturing());
    EXPECT_FALSE(fs::exists(platform::HandBackFolder() + "/Quembi_" + std::to_string(next)));
    EXPECT_TRUE(received_.empty());

    boxes_.clear();
    ASSERT_TRUE(WaitFor(form->WebBrowser, &QWebEngineView::loadFinished, [&] { form->BtnRefresh->click(); }))
        << "the page did not load again";
    ASSERT_TRUE(Run(*form, &TFormQuembiMain::CapturePage));
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];
    EXPECT_TRUE(WaitUntil([&] { return !received_.empty(); })) << "nothing was handed back after the reload";
    if (!received_.empty()) ExpectPageRows(HandedBack(received_[0]), 20000);
    ++next;
  }
}

// A renderer that neither answers nor draws (stopped here; a display without usable graphics
// does the same): the capture ends within its bound, says why, and hands back nothing.
TEST_F(QuembiWindow, APageCaptureWhoseRendererDoesNotAnswerEndsAndSaysWhy) {
  REQUIRE_DISPLAY();
  const auto receiver = Receiver();
  const auto form = Open(Arguments(*receiver));
  ASSERT_TRUE(Load(*form, server_->Url("rows.html")));
  const qint64 pid = form->WebBrowser->page()->renderProcessPid();
  ASSERT_GT(pid, 0);
  boxes_.clear();
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGSTOP), 0);
  struct Resume {
    pid_t pid;
    ~Resume() { ::kill(pid, SIGCONT); }
  } resume{static_cast<pid_t>(pid)};
  EXPECT_TRUE(Run(*form, &TFormQuembiMain::CapturePage)) << "the capture did not end";
  EXPECT_FALSE(form->Capturing());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("non ha risposto"), std::string::npos) << boxes_[0];
  EXPECT_FALSE(fs::exists(platform::HandBackFolder() + "/Quembi_0"));
  EXPECT_TRUE(received_.empty());
}

TEST_F(QuembiWindow, AReceiverThatHasGoneIsReportedAndTheFileDeleted) {
  REQUIRE_DISPLAY();
  auto receiver = Receiver();
  const auto form = Open(Arguments(*receiver));
  receiver.reset();
  ASSERT_TRUE(Load(*form, server_->Url("rows.html")));
  boxes_.clear();
  ASSERT_TRUE(Run(*form, &TFormQuembiMain::CaptureView));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("non risponde"), std::string::npos);
  EXPECT_FALSE(fs::exists(platform::HandBackFolder() + "/Quembi_0"));
}

// A hand-back file that cannot be written (larger than a file may grow, as on a full disk) or
// made (a link planted at the folder): the box names the folder and the system's reason, for
// the view and the whole page, and nothing is handed back.
TEST_F(QuembiWindow, AHandBackFileThatCannotBeWrittenIsToldWithItsReason) {
  REQUIRE_DISPLAY();
  const auto receiver = Receiver();
  const auto form = Open(Arguments(*receiver));
  ASSERT_TRUE(Load(*form, server_->Url("rows.html")));
  const auto told = [&](int code) {
    for (const auto capture : {&TFormQuembiMain::CaptureView, &TFormQuembiMain::CapturePage}) {
      boxes_.clear();
      ASSERT_TRUE(Run(*form, capture));
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0], CaptureFileErrorText(code));
      EXPECT_TRUE(boxes_[0].ends_with(SystemErrorText(code).substr(1) + ".")) << "the reason ends the sentence: " << boxes_[0];
    }
    EXPECT_TRUE(received_.empty());
  };
  {
    SCOPED_TRACE("larger than a file may grow");
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    struct rlimit small = limit;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    told(EFBIG);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
  }
  {
    SCOPED_TRACE("a link at the folder");
    const std::string folder = platform::HandBackFolderPath(), elsewhere = folder + "-elsewhere";
    fs::remove_all(folder);
    fs::create_directory(elsewhere);
    fs::create_symlink(elsewhere, folder);
    told(ELOOP);
    EXPECT_TRUE(fs::is_empty(elsewhere));
  }
}

TEST_F(QuembiWindow, AloneItOffersEachCaptureInTheSaveDialog) {
  const auto form = Open({"Italiano"});
  ASSERT_TRUE(Load(*form, server_->Url("rows.html")));
  form->CaptureView();
  ASSERT_TRUE(form->SalvaFile->isVisible());
  EXPECT_EQ(form->SalvaFile->nameFilters(),
            (QStringList{QStringLiteral("File Bitmap (*.bmp *.BMP)"), QStringLiteral("Tutti i file (*)")}));
  ASSERT_TRUE(WaitFor(form.get(), &TFormQuembiMain::CaptureDone, [&] { form->SalvaFile->reject(); }));
  const std::string target = data_.Path() + "page";
  EXPECT_FALSE(fs::exists(target + ".bmp"));
  form->CapturePage();
  ASSERT_TRUE(WaitUntil([&] { return form->SalvaFile->isVisible(); }));
  form->SalvaFile->setDirectory(QString::fromStdString(data_.Path()));
  auto* name = form->SalvaFile->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  name->setText(QString::fromStdString(target));
  QDialog* dialog = form->SalvaFile;
  ASSERT_TRUE(WaitFor(form.get(), &TFormQuembiMain::CaptureDone, [&] { dialog->accept(); }))
      << form->SalvaFile->selectedFiles().join(",").toStdString();
  ExpectPageRows(ReadBmpFile(target + ".bmp"), 3000);
  EXPECT_FALSE(fs::exists(platform::HandBackFolder() + "/Quembi_0")) << "the picture's file was left behind";
}

// Started on its own the window speaks its built-in Italian: its save dialog too.
TEST_F(QuembiWindow, AloneItsSaveDialogSpeaksTheWindowsLanguage) {
  const auto form = Open({});
  auto* buttons = form->SalvaFile->findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
  ASSERT_NE(cancel, nullptr);
  // The dialog takes a language put in place after it was made at the next turn of the events.
  EXPECT_TRUE(WaitUntil([&] { return cancel->text().remove('&') == QStringLiteral("Annulla"); }, 10000))
      << "the cancel button says " << cancel->text().toStdString();
  auto* label = form->SalvaFile->findChild<QLabel*>(QStringLiteral("fileNameLabel"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text().contains(QStringLiteral("File name")), false) << label->text().toStdString();
}

TEST_F(QuembiWindow, TypedAddressesAreKeptSortedOnce) {
  const auto form = Open({});
  ASSERT_TRUE(Load(*form, server_->Url("rows.html?rows=10")));
  ASSERT_TRUE(Load(*form, server_->Url("rows.html?rows=5")));
  ASSERT_TRUE(Load(*form, server_->Url("rows.html?rows=10")));
  const std::string expected = server_->Url("rows.html?rows=10").toStdString() + "\n" +
                               server_->Url("rows.html?rows=5").toStdString() + "\n";
  std::string contents;
  ASSERT_TRUE(ReadWholeFile(TFormQuembiMain::HistoryFileName(), contents));
  EXPECT_EQ(contents, expected);
  EXPECT_EQ(form->EditS_URL->count(), 4);  // two addresses, the separator, "Clear URLs..."
  EXPECT_EQ(form->EditS_URL->width(), form->PnlURL->width() - 18);

  // "Clear URLs...": no keeps the list, yes empties it and its file.
  for (const auto& [answer, items] : {std::pair{kIdNo, 4}, {kIdYes, 2}}) {
    SetMessageBoxHook([answer](QWidget*, const std::string&, const std::string&, int) { return answer; });
    emit form->EditS_URL->activated(form->EditS_URL->count() - 1);
    EXPECT_EQ(form->EditS_URL->currentIndex(), -1);
    EXPECT_EQ(form->EditS_URL->count(), items);
  }
  ASSERT_TRUE(ReadWholeFile(TFormQuembiMain::HistoryFileName(), contents));
  EXPECT_EQ(contents, "");
}

// Every language file shipped beside Quembi holds each text of its window.
TEST_F(QuembiWindow, EveryTextHasItsLineInEveryLanguage) {
  const auto form = Open({});
  const auto languages = test::ShippedLanguages((fs::path(RAVELO_BIN_DIR) / "Quembi" / "Langs").string());
  ASSERT_GE(languages.size(), 2u);
  // The address list holds the user's addresses; the save dialog is Qt's, translated by Qt.
  std::set<std::string> notOurs = {"EditS_URL"};
  for (const QObject* part : form->SalvaFile->findChildren<QObject*>()) notOurs.insert(part->objectName().toStdString());
  const auto runTime = [&notOurs](const std::string& component) { return notOurs.contains(component); };
  EXPECT_TRUE(test::ExpectFormTextsInEveryLanguage(form.get(), languages, runTime,
                                                   {"FormQuembiMain.FormQuembiMain.Caption"}));  // the program's name
}

// A damaged placement file and history of megabytes: the window takes its placement and its
// addresses from one read of each, drops the damaged address, and its close writes the
// placement once, keeping the rest of the file.
TEST_F(QuembiWindow, DamagedLargePlacementAndHistoryFilesAreReadOnceAndKept) {
  const std::string junk(4 << 20, 'j');
  WriteFileAtomically(TFormQuembiMain::PlacementFileName(),
                      "[Damaged]\r\n" + junk + "\r\n[Quembi]\r\nWidth=700\r\nHeight=450\r\n", 0600);
  WriteFileAtomically(TFormQuembiMain::HistoryFileName(),
                      "http://a/\n" + std::string(4 << 20, 'x') + "\nhttp://b/\n", 0600);
  {
    const auto form = Open({});
    EXPECT_EQ(form->size(), QSize(700, 450));
    EXPECT_EQ(form->EditS_URL->count(), 4);  // two addresses, the separator, "Clear URLs..."
    form->resize(720, 460);
    form->hide();
  }
  std::string contents;
  ASSERT_TRUE(ReadWholeFile(TFormQuembiMain::PlacementFileName(), contents));
  EXPECT_NE(contents.find("[Damaged]\r\n" + junk + "\r\n"), std::string::npos);
  EXPECT_NE(contents.find("Width=720\r\nHeight=460\r\n"), std::string::npos);
}

// A placement file the user may not write is named at the close with the system's reason,
// once, and left as it was.
TEST_F(QuembiWindow, ARefusedPlacementSaveIsNamedWithItsReason) {
  const std::string file = TFormQuembiMain::PlacementFileName();
  const std::string before = "[Quembi]\r\nWidth=700\r\nHeight=450\r\n";
  ASSERT_TRUE(WriteFileAtomically(file, before, 0444));
  test::BoundByFilePermissions bound;
  ASSERT_TRUE(bound.Binding());
  {
    const auto form = Open({});
    form->resize(720, 460);
    form->hide();
  }
  ASSERT_EQ(boxes_.size(), 1u) << "the refused save was not named, or named more than once";
  EXPECT_NE(boxes_[0].find(file + " (" + SystemErrorText(EACCES) + ")"), std::string::npos) << boxes_[0];
  std::string after;
  ASSERT_TRUE(ReadWholeFile(file, after));
  EXPECT_EQ(after, before);
}

TEST(QuembiProgram, ShipsItsPicturesAndLanguagesBesideIt) {
  const fs::path folder = fs::path(RAVELO_BIN_DIR) / "Quembi";
  for (const char* file : {"Quembi", "Langs/Italiano.lng", "Langs/English.lng", "pics/BtnCapture.png",
                           "pics/BtnIndietro.png", "pics/BtnMiniDropDown.png"})
    EXPECT_TRUE(fs::exists(folder / file)) << file;
}

}  // namespace
}  // namespace ravelo
