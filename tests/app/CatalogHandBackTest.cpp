// The whole road of a web page: Quembi captures it and hands it back to the main window, which
// stores it in its catalog as a Browser capture and runs the browser event.
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/Ravelomain.h"
#include "capture/CaptureController.h"
#include "foundation/Settings.h"
#include "imaging/Bmpfile.h"
#include "platform/HandBack.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/Display.h"
#include "tests/support/EventPump.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/webcapture/PageServer.h"
#include "webcapture/Quembimain.h"

namespace ravelo {
namespace {

class QuembiToCatalog : public test::CatalogFixture {
 protected:
  // Set before the test body builds either window, so everything in it that reads the variable
  // sees the fixture's own folder.
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", home_.Path().c_str(), 1); }
  void TearDown() override {
    // The test body's unique_ptr has already destroyed the window by now, so the global would
    // otherwise dangle into the next test.
    FormRaveloMain = nullptr;
    ::unsetenv("XDG_RUNTIME_DIR");
  }
};

TEST_F(QuembiToCatalog, AWholePageBecomesABrowserCaptureAndRunsTheBrowserEvent) {
  REQUIRE_DISPLAY();
  test::PageServer server(RAVELO_PAGES_DIR);
  ASSERT_TRUE(server.Running()) << server.Failure().toStdString();
  test::BoxRecorder boxes;
  const std::string events = home_.Path() + "events.txt";
  // The script appends its second argument and a line end; chr(10) spares a backslash escape
  // inside the nested quotes.
  ProgramSettings.EvtCatturaBrowser =
      "/usr/bin/python3 -c \"import sys; open(sys.argv[1], 'a').write(sys.argv[2] + chr(10))\" " + events +
      " [TblScreens.ImgIndex]";
  auto main = std::make_unique<TFormRaveloMain>();
  FormRaveloMain = main.get();
  // Quembi learns whom to hand the page to from this window number, so the main window must exist
  // first.
  TFormQuembiMain quembi(ParseQuembiArgs({"Italiano", std::to_string(main->Capture().HandBack->Window())}));
  quembi.show();
  bool loaded = false;
  // Connected before navigating, so that the signal cannot be missed.
  QObject::connect(quembi.WebBrowser, &QWebEngineView::loadFinished, [&] { loaded = true; });
  quembi.EditS_URL->setEditText(server.Url("rows.html"));
  quembi.NavigateToTypedUrl();
  ASSERT_TRUE(test::PumpUntil([&] { return loaded; }));
  quembi.CapturePage();
  ASSERT_TRUE(test::PumpUntil([&] { return main->HighestIndex == 0; }));
  const TBmpImage stored = ReadBmpFile(ScreensFolder() + CaptureFileName(0) + ".bmp");
  EXPECT_EQ(stored.Width, quembi.WebBrowser->width());
  ASSERT_EQ(stored.Height, 3000);
  // Each row's colour encodes its own y, so a lost, repeated or shifted row fails: y = 700 gives
  // 188, 2 and 77, that is 0xBC024D.
  for (int y = 0; y < stored.Height; ++y)
    ASSERT_EQ(stored.ColorAt(5, y), static_cast<std::uint32_t>((y % 256) << 16 | (y / 256) << 8 | 77)) << y;
  // Polled because the command may finish later; until its file exists the text stays empty and
  // the wait goes on.
  EXPECT_TRUE(test::PumpUntil([&] {
    std::stringstream text;
    text << std::ifstream(events).rdbuf();
    return text.str() == "0\n";
  }));
  EXPECT_FALSE(std::ifstream(platform::HandBackFolder() + "/Quembi_0").good()) << "taken by the receiver";
}

}  // namespace
}  // namespace ravelo
