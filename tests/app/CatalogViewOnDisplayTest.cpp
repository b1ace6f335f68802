// The catalog view driven by the keyboard of the X server, as the user's keys reach it.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/CatalogViewController.h"
#include "app/Ravelomain.h"
#include "catalog/Catalogstrip.h"
#include "catalog/Classiappoggio.h"
#include "controls/FlatPanel.h"
#include "foundation/Settings.h"
#include "imaging/Rawbmp.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/Component.h"
#include "tests/support/Display.h"
#include "tests/support/EventPump.h"
#include "tests/support/ShowOnDisplay.h"
#include "tests/ui/BoxRecorder.h"

namespace ravelo {
namespace {

// The main window on the test display over captures 0 to 7 of which 4 was deleted, with the
// keyboard's focus in it.
class CatalogViewOnDisplay : public test::CatalogFixture {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "runs on the test display";
    ProgramSettings.DimAnteprime = 64;
    ProgramSettings.MinimizeOnClose = false;
    ProgramSettings.MetaAutoUpdate = true;
    test::MakeCaptureCatalog(8);
    ASSERT_TRUE(DeleteImage(*DC->TblScreens, *DC->TblExtra, 4));
    DC->SaveCatalog();
    DC->TblScreens->EmptyTable();
    DC->TblExtra->EmptyTable();

    window_ = std::make_unique<TFormRaveloMain>();
    FormRaveloMain = window_.get();
    ASSERT_TRUE(test::ShownInTheCorner(*window_));
    window_->RefreshCatalogView();
    ASSERT_TRUE(test::GivenTheKeyboard(*window_));
  }
  void TearDown() override {
    window_.reset();
    FormRaveloMain = nullptr;
  }

  TCatalogViewController& View() { return window_->CatalogView(); }

  // Presses key and waits until the capture index shown is expected.
  void Press(const char* key, int expected) {
    ASSERT_EQ(std::system((std::string("xdotool key ") + key).c_str()), 0);
    EXPECT_TRUE(test::PumpUntil([&] { return View().CurrentIndex == expected; }, 15000))
        << key << " left the view at " << View().CurrentIndex << ", not " << expected;
  }

  // Capture n on display: its picture in the viewer, its row highlighted, its metadata shown.
  void ExpectShown(int n, const QString& title) {
    SCOPED_TRACE("capture " + std::to_string(n));
    ASSERT_NE(window_->Picture(), nullptr);
    EXPECT_EQ(window_->Picture()->MemoryImage().pixelColor(1, 1), test::CapturePicture(n, 64, 48).pixelColor(1, 1));
    EXPECT_TRUE(test::Component<QFrame>(*window_, "PnlCampiMeta")->isEnabled());
    EXPECT_EQ(test::Component<QLineEdit>(*window_, "EditS_Titolo")->text().toStdString(), title.toStdString());
    EXPECT_EQ(View().PnlMetaTag, n);
  }

  // The deleted capture's index on display: the strip starts there, the viewer is empty, no
  // row is highlighted and the fields are empty and disabled.
  void ExpectGap() {
    SCOPED_TRACE("the deleted capture");
    EXPECT_EQ(View().FirstVisibleIndex, 4);
    EXPECT_EQ(View().StripEntries.front()->ImgIndex, 5);
    EXPECT_EQ(window_->Picture(), nullptr) << "the viewer still shows a capture";
    for (const char* panel : {"PnlCampiMeta", "PnlCampiAttributi"})
      EXPECT_FALSE(test::Component<QFrame>(*window_, panel)->isEnabled()) << panel;
    EXPECT_TRUE(test::Component<QLineEdit>(*window_, "EditS_Titolo")->text().isEmpty());
    for (const auto& entry : View().StripEntries) {
      const auto* row = test::Component<QWidget>(*window_, "Anteprime")
                            ->findChild<TFlatPanel*>(QStringLiteral("PnlPreview_%1").arg(entry->ImgIndex));
      ASSERT_NE(row, nullptr) << entry->ImgIndex;
      EXPECT_NE(row->Color(), StripHighlightColor(ProgramSettings.StripColor)) << "row " << entry->ImgIndex;
    }
    EXPECT_TRUE(test::Component<QScrollBar>(*window_, "ScrollAnteprime")->hasFocus()) << "the strip's keys stop";
  }

  test::BoxRecorder boxes_{kIdYes};
  std::unique_ptr<TFormRaveloMain> window_;
};

// Down from 3 goes to the deleted 4, shown as an empty viewer, then to 5; Up from 5 goes back
// the same way. What was typed for 3 is stored before the step, as the automatic update does.
TEST_F(CatalogViewOnDisplay, ArrowKeysStepThroughADeletedCaptureAsAnEmptyViewer) {
  View().AnteprimeMouseDown(3);
  ExpectShown(3, "");
  test::Component<QLineEdit>(*window_, "EditS_Titolo")->setText("typed for 3");

  Press("Down", 4);
  ExpectGap();
  Press("Down", 5);
  ExpectShown(5, "");
  Press("Up", 4);
  ExpectGap();
  Press("Up", 3);
  ExpectShown(3, "typed for 3");
  EXPECT_TRUE(boxes_.boxes.empty());
}

}  // namespace
}  // namespace ravelo
