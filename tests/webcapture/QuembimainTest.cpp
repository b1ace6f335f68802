#include "webcapture/Quembimain.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "foundation/AtomicFile.h"
#include "foundation/Support/Supportmsg.h"
#include "imaging/Bmpfile.h"
#include "platform/HandBack.h"
#include "tests/support/Display.h"
#include "tests/support/TempDir.h"
#include "tests/webcapture/PageServer.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 60000;

// Runs the event loop until sender emits signal (true) or the wait runs out (false); start
// runs once the connection is made.
template <class Sender, class Signal, class Start>
bool WaitFor(Sender* sender, Signal signal, Start start, int ms = kWaitMs) {
  QEventLoop loop;
  bool seen = false;
  const auto connection = QObject::connect(sender, signal, &loop, [&] {
    seen = true;
    loop.quit();
  });
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  start();
  if (!seen) loop.exec();
  QObject::disconnect(connection);
  return seen;
}

class QuembiWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new test::PageServer(RAVELO_PAGES_DIR); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(server_->Running()) << server_->Failure().toStdString();
    ::setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", data_.Path().c_str(), 1);
    SetMessageBoxHook([this](QWidget*, const std::string& text, const std::string&, int) {
      boxes_.push_back(text);
      return kIdOk;
    });
  }
  void TearDown() override {
    SetMessageBoxHook({});
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_DATA_HOME");
  }

  std::unique_ptr<TFormQuembiMain> Open(std::vector<std::string> args) {
    auto form = std::make_unique<TFormQuembiMain>(ParseQuembiArgs(args));
    form->show();
    return form;
  }
  static bool Load(TFormQuembiMain& form, const QString& url) {
    form.EditS_URL->setEditText(url);
    return WaitFor(form.WebBrowser, &QWebEngineView::loadFinished, [&] { form.NavigateToTypedUrl(); });
  }
  // Runs a capture command and waits for its end.
  static bool Run(TFormQuembiMain& form, void (TFormQuembiMain::*command)()) {
    return WaitFor(&form, &TFormQuembiMain::CaptureDone, [&] { (form.*command)(); });
  }
  static TBmpImage HandedBack(std::int64_t number) {
    std::string bytes;
    EXPECT_EQ(platform::ReadHandBackFile(number, bytes, std::uint64_t{1} << 30), platform::HandBackRead::kRead);
    return DecodeBmp(bytes);
  }
  // The rows of the row page: row y drawn in rgb(y % 256, y / 256, 77).
  static void ExpectPageRows(const TBmpImage& bmp, int rows) {
    ASSERT_EQ(bmp.Height, rows);
    for (int y = 0; y < rows; ++y)
      ASSERT_EQ(bmp.ColorAt(5, y), static_cast<std::uint32_t>(((y % 256) << 16) | ((y / 256) << 8) | 77)) << "row " << y;
  }
  std::unique_ptr<platform::HandBackReceiver> Receiver() {
    return platform::CreateX11HandBackReceiver([this](std::int64_t n) { received_.push_back(n); });
  }
  std::vector<std::string> Arguments(const platform::HandBackReceiver& receiver) {
    return {"Italiano", std::to_string(receiver.Window())};
  }

  static inline test::PageServer* server_ = nullptr;
  test::TempDir runtime_, data_;
  std::vector<std::string> boxes_;
  std::vector<std::int64_t> received_;
};

// Runs the event loop until the condition holds (true) or the wait runs out (false).
template <class Condition>
bool WaitUntil(Condition condition, int ms = kWaitMs) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

// Runs a script in the page and returns its value.
QVariant RunScript(TFormQuembiMain& form, const QString& script) {
  QVariant result;
  QEventLoop loop;
  form.WebBrowser->page()->runJavaScript(script, [&](const QVariant& value) {
    result = value;
    loop.quit();
  });
  QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
  loop.exec();
  return result;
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

TEST_F(QuembiWindow, APageBeyondTheCapIsCutRowForRowAndTheUserTold) {
  REQUIRE_DISPLAY();
  const auto receiver = Receiver();
  const auto form = Open(Arguments(*receiver));
  ASSERT_TRUE(Load(*form, server_->Url("rows.html?rows=20000")));
  boxes_.clear();
  ASSERT_TRUE(Run(*form, &TFormQuembiMain::CapturePage));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("16384"), std::string::npos) << boxes_[0];
  ExpectPageRows(HandedBack(0), kMaxPageSide);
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
  EXPECT_TRUE(WaitFor(form.get(), &TFormQuembiMain::CaptureDone, [&] {
    form->CapturePage();
    form->EditS_URL->setEditText(server_->Url("rows.html?rows=100"));
    form->NavigateToTypedUrl();
  }));
  EXPECT_FALSE(form->Capturing());
  EXPECT_FALSE(fs::exists(platform::HandBackFolder() + "/Quembi_0"));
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

TEST_F(QuembiWindow, AloneItOffersEachCaptureInTheSaveDialog) {
  const auto form = Open({"Italiano"});
  ASSERT_TRUE(Load(*form, server_->Url("rows.html")));
  form->CaptureView();
  ASSERT_TRUE(form->SalvaFile->isVisible());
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
  for (const auto [answer, items] : {std::pair{kIdNo, 4}, {kIdYes, 2}}) {
    SetMessageBoxHook([answer](QWidget*, const std::string&, const std::string&, int) { return answer; });
    emit form->EditS_URL->activated(form->EditS_URL->count() - 1);
    EXPECT_EQ(form->EditS_URL->currentIndex(), -1);
    EXPECT_EQ(form->EditS_URL->count(), items);
  }
  ASSERT_TRUE(ReadWholeFile(TFormQuembiMain::HistoryFileName(), contents));
  EXPECT_EQ(contents, "");
}

TEST(QuembiProgram, ShipsItsPicturesAndLanguagesBesideIt) {
  const fs::path folder = fs::path(RAVELO_BIN_DIR) / "Quembi";
  for (const char* file : {"Quembi", "Langs/Italiano.lng", "Langs/English.lng", "pics/BtnCapture.png",
                           "pics/BtnIndietro.png", "pics/BtnMiniDropDown.png"})
    EXPECT_TRUE(fs::exists(folder / file)) << file;
}

}  // namespace
}  // namespace ravelo
