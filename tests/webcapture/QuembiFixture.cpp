/*
 * Drives a Quembi window on pages from a local server that the whole suite shares and each test
 * checks first. Environment variables point each test at its own runtime and data folders, and a
 * hook answers message boxes with OK and keeps their texts. Loading a page or running a command
 * spins the event loop until the window's signal or a time limit.
 */
#include "tests/webcapture/QuembiFixture.h"

#include <QComboBox>
#include <QWebEngineView>
#include <cstdlib>

#include "ui/Support/Supportmsg.h"

namespace ravelo::test {

// The script's value arrives by callback, so a local event loop waits for it; when the time limit
// comes first, the result is an invalid QVariant.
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

void QuembiWindow::SetUpTestSuite() { server_ = new PageServer(RAVELO_PAGES_DIR); }

void QuembiWindow::TearDownTestSuite() {
  delete server_;
  server_ = nullptr;
}

void QuembiWindow::SetUp() {
  ASSERT_TRUE(server_->Running()) << server_->Failure().toStdString();
  ::setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
  ::setenv("XDG_DATA_HOME", data_.Path().c_str(), 1);
  SetMessageBoxHook([this](QWidget*, const std::string& text, const std::string&, int) {
    boxes_.push_back(text);
    return kIdOk;
  });
}

void QuembiWindow::TearDown() {
  // The hook captures this fixture, so it must be gone before the fixture is.
  SetMessageBoxHook({});
  ::unsetenv("XDG_RUNTIME_DIR");
  ::unsetenv("XDG_DATA_HOME");
}

std::unique_ptr<TFormQuembiMain> QuembiWindow::Open(std::vector<std::string> args) {
  auto form = std::make_unique<TFormQuembiMain>(ParseQuembiArgs(args));
  form->show();
  return form;
}

bool QuembiWindow::Load(TFormQuembiMain& form, const QString& url) {
  form.EditS_URL->setEditText(url);
  // Navigation starts only once the signal is connected. True means that loading ended, even if
  // the page failed to load.
  return WaitFor(form.WebBrowser, &QWebEngineView::loadFinished, [&] { form.NavigateToTypedUrl(); });
}

bool QuembiWindow::Run(TFormQuembiMain& form, void (TFormQuembiMain::*command)()) {
  return WaitFor(&form, &TFormQuembiMain::CaptureDone, [&] { (form.*command)(); });
}

TBmpImage QuembiWindow::HandedBack(std::int64_t number) {
  std::string bytes;
  EXPECT_EQ(platform::ReadHandBackFile(number, bytes, std::uint64_t{1} << 30), platform::HandBackRead::kRead);
  return DecodeBmp(bytes);
}

std::unique_ptr<platform::HandBackReceiver> QuembiWindow::Receiver() {
  return platform::CreateX11HandBackReceiver(
      [this](const platform::HandBackId& file) { received_.push_back(file.Number); });
}

std::vector<std::string> QuembiWindow::Arguments(const platform::HandBackReceiver& receiver) {
  return {"Italiano", std::to_string(receiver.Window())};
}

}  // namespace ravelo::test
