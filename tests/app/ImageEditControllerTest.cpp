// The image edit commands on a host of the test's own: a picture in a viewer and a paint engine,
// without the main window.
#include "app/ImageEditController.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/ViewerHost.h"
#include "controls/FlatPanel.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "imaging/Brush.h"
#include "imaging/Drawer.h"
#include "imaging/Effects.h"
#include "imaging/Rawbmp.h"
#include "imaging/Rawimg.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

// The size has to hold the selection of the crop test, which reaches x = 13 and y = 20. The grey
// has equal channels in the middle of the range, so a change to red alone shows, with room to
// rise.
constexpr int kW = 40, kH = 30;
const QColor kGrey(100, 100, 100);

// What the window would lend: capture 7 on display as a grey picture, the answer to "drop the
// edits?", and a record of the captures shown again from their files.
class TFakeViewerHost : public TViewerHost {
 public:
  // The picture is set before the engine gets the viewer, so the engine starts on a viewer that
  // has a bitmap. The callback is how the engine hands over a new bitmap, and it captures this, so
  // the host must stay at its address.
  TFakeViewerHost() {
    ShowPicture();
    state.PaintEngine = std::make_unique<TDrawer>([this](std::unique_ptr<TRawBMP> p) { SetViewerBitmap(std::move(p)); });
    state.PaintEngine->SetImage(&viewer);
  }
  ~TFakeViewerHost() override {
    // The engine goes first because it holds a pointer to the viewer and a callback into this
    // host.
    state.PaintEngine.reset();
    // Members are destroyed in reverse order, picture before viewer. Without this line the viewer
    // would be left with a pointer to a freed bitmap.
    viewer.SetBitmap(nullptr);
  }

  void ShowPicture() {
    QImage grey(kW, kH, QImage::Format_RGB32);
    grey.fill(kGrey);
    auto bitmap = std::make_unique<TRawBMP>();
    bitmap->SetSize(kW, kH);
    bitmap->CopyFromImage(grey);
    SetViewerBitmap(std::move(bitmap));
  }

  QWidget* HostWidget() override { return &window; }
  TWindowState& State() override { return state; }
  int CurrentCapture() const override { return 7; }
  TRawBMP* Picture() const override { return picture.get(); }
  std::string CaptureTitle() const override { return {}; }
  // The interface asks for a changeable viewer from a const method, hence the cast; the host
  // object itself is not const.
  TRawIMG* Viewer() const override { return const_cast<TRawIMG*>(&viewer); }
  bool LayersShown() const override { return false; }
  std::string PrepareViewerImage(const std::string& path, QImage*) override { return path; }
  // Refuses only when there are edits and they may not go, and then leaves the flag set. In the
  // other cases it clears the flag, as letting the edits go does; with nothing edited, editsMayGo
  // plays no part.
  bool ConfirmDiscardEdits() override {
    if (state.ImageModified && !editsMayGo) return false;
    state.ImageModified = false;
    return true;
  }
  bool SaveCatalog() override { return true; }
  void RefreshCatalogView() override {}
  void ShowNewCapture(int) override {}
  platform::GlobalHotKeys* SystemHotKeys() override { return nullptr; }
  void MinimiseWindow() override {}
  void RestoreApplication() override {}
  bool ExitAsked() const override { return false; }
  void SetViewerBitmap(std::unique_ptr<TRawBMP> bitmap) override {
    // The viewer only borrows the bitmap and picture owns it. The viewer is switched first,
    // because the assignment below frees the old bitmap. A null bitmap empties both.
    viewer.SetBitmap(bitmap.get());
    picture = std::move(bitmap);
  }
  void ApplyZoom() override {}
  // Only records the request and reports success: the picture on display stays as it was, so tests
  // judge a reload by the loaded list.
  bool LoadViewerImage(int n) override {
    loaded.push_back(n);
    return true;
  }

  // Declared before viewer, which takes it as its parent. In reverse order the viewer is destroyed
  // first and leaves its parent, so the window does not try to delete a member.
  QWidget window;
  TWindowState state;
  TRawIMG viewer{&window};
  std::unique_ptr<TRawBMP> picture;
  bool editsMayGo = true;
  std::vector<int> loaded;
};

class ImageEditControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUserDataDir(dir_.Path());
    ProgramSettings.LimiteUndo = 9;
    host_ = std::make_unique<TFakeViewerHost>();
    QWidget* w = &host_->window;
    // The widgets are children of the window, which deletes them. Initialisers run in the order
    // written, so ScrollRed is the window's first slider; MoveRedSlider depends on that.
    edit_ = std::make_unique<TImageEditController>(*host_, TImageEditParts{
                                                               .ScrollRed = new QSlider(w),
                                                               .ScrollGreen = new QSlider(w),
                                                               .ScrollBlue = new QSlider(w),
                                                               .ScrollBrightness = new QSlider(w),
                                                               .ScrollContrast = new QSlider(w),
                                                               .ScrollSaturation = new QSlider(w),
                                                               .PnlAttributi = new QFrame(w),
                                                               .PnlCampiAttributi = new QFrame(w),
                                                               .Sep1 = new QFrame(w),
                                                               .Sep2 = new QFrame(w),
                                                               .TtlAttributi = new TFlatPanel(w),
                                                               .BtnUndoAttributi = new QToolButton(w),
                                                               .BtnMinPen = new QToolButton(w),
                                                               .BtnPen = new QToolButton(w),
                                                               .BtnDraw = new QToolButton(w),
                                                               .BtnPenColor = new QToolButton(w),
                                                               .BtnMostraDesign = Toggle(w),
                                                               .LblCoords = new QLabel(w),
                                                               .PenMenu = new QMenu(w),
                                                               .DrawMenu = new QMenu(w),
                                                               .PopCustomBrushes = new QMenu(w),
                                                               .PopImgSelezione = new QMenu(w),
                                                               .PopLens = new QMenu(w),
                                                               .PopChains = new QMenu(w),
                                                               .PopEffetti = new QMenu(w),
                                                               .PopupEffetti = new QMenu(w),
                                                               .PopEffettiBatch = new QMenu(w),
                                                               .PopModelli = new QMenu(w),
                                                               .PopModelliBatch = new QMenu(w),
                                                               .PopupModelli = new QMenu(w),
                                                               .PopEff_Rotate = new QAction(w),
                                                               .PopOmbraSuFile = new QAction(w),
                                                               .PopFratturaSuFile = new QAction(w),
                                                               .PopMaskTrasparenzaSuFile = new QAction(w),
                                                           });
    // The controller has taken the parts, so the toggle is found again by the object name that
    // Toggle gave it.
    layerToggle_ = host_->window.findChild<QToolButton*>("BtnMostraDesign");
    // A QSlider runs from 0 to 99 by default and would clamp the tests' 120 to 99. The range is
    // set before the reset, so the values set there meet the final limits.
    for (QSlider* slider : host_->window.findChildren<QSlider*>()) slider->setRange(-255, 255);
    edit_->ResetColorSliders();
  }
  void TearDown() override {
    // The controller holds a reference to the host and pointers to widgets of its window, so it
    // has to go before the host does.
    edit_.reset();
    host_.reset();
    FreeBrushLists();
    FreeEffectLists();
    SetUserDataDir("");
    // The settings are global to the process; a fresh value keeps the undo limit set in SetUp from
    // reaching the next test.
    ProgramSettings = TProgramSettings{};
  }

  // A designated initialiser takes one expression, so the named, checkable button is made here.
  // setChecked has no effect on a button that is not checkable.
  static QToolButton* Toggle(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName("BtnMostraDesign");
    button->setCheckable(true);
    return button;
  }
  // Reads the bitmap the host owns, so there has to be a picture on display.
  QColor Pixel(int x, int y) const { return host_->picture->MemoryImage().pixelColor(x, y); }
  // The red slider moved by the user: the window connects its change to ScrollRedChange.
  void MoveRedSlider(int value) {
    // Children are listed in the order they were created, which makes the front slider the red
    // one. Creating another slider before it in SetUp would silently move the wrong colour.
    QSlider* red = host_->window.findChildren<QSlider*>().front();
    red->setValue(value);
    edit_->ScrollRedChange(red);
  }

  test::TempDir dir_;
  std::unique_ptr<TFakeViewerHost> host_;
  std::unique_ptr<TImageEditController> edit_;
  // Owned by the window, so it dangles once TearDown has released the host.
  QToolButton* layerToggle_ = nullptr;
};

TEST_F(ImageEditControllerTest, TheColourSlidersEditThePictureOnDisplayAndTheirUndoPutsItBack) {
  MoveRedSlider(120);
  EXPECT_GT(Pixel(5, 5).red(), kGrey.red());
  EXPECT_EQ(Pixel(5, 5).green(), kGrey.green());
  EXPECT_TRUE(host_->state.ImageModified) << "the edit counts as unsaved in the window's state";

  MoveRedSlider(60);  // the slider's value applies to the clean picture, not on top of the last
  const int once = Pixel(5, 5).red();
  // A second trip over 120 has to end on the same red. If each move worked on the result of the
  // last, the two readings at 60 would drift apart.
  MoveRedSlider(120);
  MoveRedSlider(60);
  EXPECT_EQ(Pixel(5, 5).red(), once);

  // One click after four slider moves has to bring back the exact grey in all channels.
  edit_->BtnUndoAttributiClick();
  EXPECT_EQ(Pixel(5, 5), kGrey);
}

TEST_F(ImageEditControllerTest, WithoutAPictureOnDisplayNothingCountsAsEdited) {
  // The engine is detached from the viewer before the bitmap is freed. The slider, the undo and
  // the crop then each run with no picture and must neither set the flag nor produce a bitmap.
  host_->state.PaintEngine->SetImage(nullptr);
  host_->SetViewerBitmap(nullptr);
  MoveRedSlider(120);
  edit_->BtnUndoClick();
  edit_->PopImgSelRitagliaClick();
  EXPECT_FALSE(host_->state.ImageModified);
  EXPECT_EQ(host_->picture, nullptr);
}

TEST_F(ImageEditControllerTest, CroppingHandsTheWindowTheSelectedPieceAsTheNewPicture) {
  TDrawer& engine = *host_->state.PaintEngine;
  engine.Tool = TDrawer::ToolSelection;
  // The drag runs up and to the right, from (4, 20) to (13, 6), so the selection has to sort its
  // corners before the crop can use them.
  ASSERT_TRUE(engine.MouseDown(4, 20));
  engine.MouseMove(13, 6);
  engine.MouseUp();
  ASSERT_TRUE(engine.HasSelection());
  // Kept only to compare addresses: the crop replaces the bitmap and frees this one, so it must
  // not be dereferenced afterwards.
  const TRawBMP* before = host_->picture.get();

  edit_->PopImgSelRitagliaClick();
  ASSERT_NE(host_->picture.get(), before);
  // Both ends of the drag count: x from 4 to 13 is 13 - 4 + 1 = 10 columns, y from 6 to 20 is 20 -
  // 6 + 1 = 15 rows.
  EXPECT_EQ(host_->picture->Width(), 10);
  EXPECT_EQ(host_->picture->Height(), 15);
  EXPECT_EQ(Pixel(0, 0), kGrey) << "the piece holds the clean pixels, not the selection's overlay";
  EXPECT_TRUE(host_->state.ImageModified);
  EXPECT_TRUE(engine.Undo()) << "the crop is one step of the history";
}

// The layer toggle shows the capture again from its files, which drops the edits: only when the
// host lets them go; else the toggle goes back.
TEST_F(ImageEditControllerTest, TheLayerToggleShowsTheCaptureAgainOnlyWhenTheEditsMayGo) {
  struct Case {
    bool edited, editsMayGo, reloads;
  };
  // The first case has no edits, so the capture is shown again even though the host would refuse
  // to drop any. Only the third, with edits that must stay, is turned down.
  for (const Case c : {Case{false, false, true}, Case{true, true, true}, Case{true, false, false}}) {
    SCOPED_TRACE(testing::Message() << "edited " << c.edited << ", edits may go " << c.editsMayGo);
    host_->loaded.clear();
    host_->state.ImageModified = c.edited;
    host_->editsMayGo = c.editsMayGo;
    // Clears what the previous case left, then checks the button as a click would: it has already
    // changed state when the handler runs, so a refusal has to set it back.
    layerToggle_->setChecked(false);
    layerToggle_->setChecked(true);
    edit_->BtnMostraDesignClick();
    EXPECT_EQ(host_->loaded, c.reloads ? std::vector<int>{7} : std::vector<int>{});
    EXPECT_EQ(layerToggle_->isChecked(), c.reloads);
    // An agreed discard clears the flag, a refused one keeps it. In the third case reloads is
    // false, so the flag must still be true; in the other two it must be false.
    EXPECT_EQ(host_->state.ImageModified, !c.reloads);
  }
}

}  // namespace
}  // namespace ravelo
