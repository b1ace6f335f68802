// The designers driven through their windows on the test display: the pointer and the keys
// come from the X server (xdotool), as a user's would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/CatalogViewController.h"
#include "app/Ravelomain.h"
#include "catalog/Percorsi.h"
#include "designer/Designerpage.h"
#include "designer/Oggetto.h"
#include "designer/Oggettotesto.h"
#include "designer/Pdfdesigner.h"
#include "designer/Schemarender.h"
#include "designer/Screenshotdesigner.h"
#include "foundation/AtomicFile.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Rawimg.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/Component.h"
#include "tests/support/Display.h"
#include "tests/support/EventPump.h"
#include "tests/support/ScreenPixel.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/ModalDriver.h"

namespace ravelo {
namespace {

// Runs xdotool with the words of command while this process keeps handling its events, so
// that drags and dialogs the input starts run as they would for a user.
bool Xdo(const QString& command) {
  // xdotool is started without blocking, so this process can answer the events that the input
  // causes. The result is false when the program can't be started, doesn't end while PumpUntil
  // waits, or exits with a code other than 0.
  QProcess xdotool;
  // The command is cut at spaces with no quoting, and empty parts are dropped. The trailing space
  // of At() is therefore harmless, but a text to type must not contain a space: it would reach
  // xdotool as separate words.
  xdotool.start(QStringLiteral("xdotool"), command.split(' ', Qt::SkipEmptyParts));
  if (!xdotool.waitForStarted(test::kWaitMs)) return false;
  // A blocking wait here would leave drags and modal dialogs unserved until xdotool had finished,
  // although later words of the same command rely on them.
  if (!test::PumpUntil([&xdotool] { return xdotool.state() == QProcess::NotRunning; })) return false;
  // xdotool ending means that its input was sent, not that it was handled. This pass, of at most
  // 50 ms, takes what is still queued before the caller checks the result.
  QApplication::processEvents(QEventLoop::AllEvents, 50);
  return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

// The trailing space lets callers append the next xdotool word directly.
QString At(QPoint global) { return QStringLiteral("mousemove %1 %2 ").arg(global.x()).arg(global.y()); }

// A left-button drag from a to b (global), in a few steps so that drags start and follow.
bool Drag(QPoint a, QPoint b) {
  // Twelve pixels each way is more than Qt's default start distance for a drag, 10 pixels, so the
  // first move already counts as dragging. From (100,100) to (300,200) the pointer passes
  // (112,112) and (206,156) before it reaches the end.
  const QPoint nudge = a + QPoint(12, 12);
  // The pauses let the target see separate moves, and the longer one at b lets it settle on the
  // last position before the button is let go.
  return Xdo(At(a) + "mousedown 1 sleep 0.1 " + At(nudge) + "sleep 0.1 " + At((nudge + b) / 2) + "sleep 0.1 " + At(b) +
             "sleep 0.2 mouseup 1");
}

bool Click(QPoint global, int button = 1, const QString& keys = {}) {
  // The modifier is pressed and released in the same xdotool run as the click, as in "keydown ctrl
  // click 1 keyup ctrl", so it isn't left down for the next input. Without keys both parts are
  // empty.
  const QString down = keys.isEmpty() ? QString() : "keydown " + keys + " ";
  const QString up = keys.isEmpty() ? QString() : " keyup " + keys;
  return Xdo(At(global) + down + "click " + QString::number(button) + up);
}

// A main window over a catalog of one 400 by 300 capture, with capture 0 shown in the viewer.
// Tests open a designer from it through InDesigner and act on the page with real pointer and key
// input. Most of them hold a BoxRecorder whose answer also settles the question asked when the
// designer closes.
class DesignerOnDisplay : public test::CatalogFixture {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    // xdotool talks to an X server, so windows of another Qt platform would not get its input.
    // TearDown still runs after a skip; window_ is then null and resetting it does nothing.
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "runs on the test display";
    ProgramSettings.DimAnteprime = 64;
    ProgramSettings.MinimizeOnClose = false;
    test::MakeCaptureCatalog(1, 400, 300);
    window_ = std::make_unique<TFormRaveloMain>();
    FormRaveloMain = window_.get();
    window_->resize(900, 700);
    window_->show();
    // Showing a window is asynchronous under X; the catalog is refreshed once the window is really
    // on the screen.
    ASSERT_TRUE(test::PumpUntil([this] { return window_->windowHandle() && window_->windowHandle()->isExposed(); }));
    window_->RefreshCatalogView();
    ASSERT_TRUE(window_->CatalogView().ShowCatalogImage(0));
  }
  void TearDown() override {
    // The window goes first, so the global still points at it while its destructor runs.
    window_.reset();
    FormRaveloMain = nullptr;
  }

  // Runs scenario on the designer that command opens modally, then lets the designer close.
  template <typename Designer>
  void InDesigner(const std::function<void()>& command, const std::function<void(Designer&)>& scenario) {
    // The timer is queued before command() because command() doesn't return while the modal
    // designer is open. The designer's own event loop fires the timer, and the callback then finds
    // the designer as the active modal widget.
    bool ran = false;
    QTimer::singleShot(0, [&] {
      auto* designer = qobject_cast<Designer*>(QApplication::activeModalWidget());
      ASSERT_TRUE(designer);
      // Position and size are set before the scenario turns widget points into global ones; a
      // later move would make those points stale.
      designer->move(0, 0);
      designer->resize(1200, 900);
      ASSERT_TRUE(test::PumpUntil([designer] { return designer->windowHandle() && designer->windowHandle()->isExposed(); }));
      // An ASSERT that fails in the scenario returns from the scenario alone. The designer is
      // still closed below, which lets command() return, and the failure stays recorded with the
      // test.
      scenario(*designer);
      ran = true;
      designer->close();
    });
    command();
    // Stays false when the command opened no designer of the expected type, so a scenario that was
    // skipped can't pass unnoticed.
    EXPECT_TRUE(ran);
  }

  // Drags a palette item of category onto the page at a page point.
  static TOggetto* DropFromPalette(TFormGenericDesigner& designer, const std::string& category, const QString& item,
                                   QPoint at) {
    designer.FillPalette(category);
    QListWidget* palette = designer.PaletteList();
    const auto found = palette->findItems(item, Qt::MatchExactly);
    if (found.isEmpty()) {
      ADD_FAILURE() << "no palette item " << item.toStdString() << " in " << category << " of " << palette->count();
      return nullptr;
    }
    // The new object is recognised by the count going up and is then taken from the back of the
    // list. The returned pointer belongs to the designer and must not be used after the designer
    // is gone.
    const size_t before = designer.Objects().size();
    // visualItemRect is relative to the viewport, not to the list widget with its frame, so the
    // viewport does the mapping.
    const QPoint from = palette->viewport()->mapToGlobal(palette->visualItemRect(found.front()).center());
    // Page points start at kContentOrigin inside the page widget, so that offset is added before
    // mapping to the screen.
    if (!Drag(from, designer.Page()->mapToGlobal(TDesignerPage::kContentOrigin + at))) {
      ADD_FAILURE() << "xdotool failed";
      return nullptr;
    }
    // The drop may be handled after xdotool has ended. If no object appears while this waits, the
    // result is null, and callers assert on it.
    test::PumpUntil([&] { return designer.Objects().size() > before; });
    return designer.Objects().size() > before ? designer.Objects().back().get() : nullptr;
  }

  // Double-clicks an object and, in the text dialog that opens, types text over the old one.
  static void EditTextOf(TFormGenericDesigner& designer, const TOggetto& object, const QString& text) {
    bool typed = false;
    // The driver is installed before the double-click, because the dialog it has to operate opens
    // as a result of that click.
    test::WhenModalAbove(&designer, [&](QWidget* dialog) {
      auto* edit = dialog->findChild<QPlainTextEdit*>("EditTesto");
      ASSERT_TRUE(edit);
      ASSERT_TRUE(Click(edit->mapToGlobal(edit->rect().center())));
      // Ctrl+A selects the old text, so the first character typed replaces it. Since Xdo cuts at
      // spaces, text has to be a single word, which is why callers pass words joined by
      // underscores.
      ASSERT_TRUE(Xdo("key ctrl+a type --delay 5 " + text));
      auto* confirm = dialog->findChild<QPushButton*>("BtnConferma");
      ASSERT_TRUE(confirm);
      ASSERT_TRUE(Click(confirm->mapToGlobal(confirm->rect().center())));
      typed = true;
    });
    const QPoint inside = object.GetPosition() + QPoint(object.GetSize().width() / 2, object.GetSize().height() / 2);
    // Two clicks 80 ms apart lie well within Qt's default double-click interval of 400 ms. For an
    // object of 60 by 40 at (20,20) they land on page point (50,40).
    ASSERT_TRUE(Xdo(At(designer.Page()->mapToGlobal(TDesignerPage::kContentOrigin + inside)) + "click --repeat 2 --delay 80 1"));
    // typed is set by the driver's last statement. An ASSERT failing inside the driver leaves it
    // false, and the check below reports the edit as not done.
    test::PumpUntil([&] { return typed; });
    EXPECT_TRUE(typed);
  }

  // A palette item of a designer: its category and name.
  struct Item {
    std::string category;
    QString name;
  };

  // Runs scenario in the layer designer of the capture and in a new PDF report template, each
  // with its item of a text that has a font.
  void InEachDesigner(const std::function<void(TFormGenericDesigner&, const Item&)>& scenario) {
    // The designers run one after the other: the first is closed before the second opens. A
    // scenario is therefore called twice, and state it shares between the calls must be reset by
    // the scenario itself.
    InDesigner<TFormScreenshotDesigner>([this] { test::Component<QToolButton>(*window_, "BtnModifica")->click(); },
                                        [&](TFormScreenshotDesigner& d) { scenario(d, {"Testi", "Titolo"}); });
    auto* create = window_->findChild<QAction*>("PopCreaReport");
    // Triggering a disabled action does nothing, so without this check a disabled command would
    // show up merely as a designer that didn't open.
    ASSERT_TRUE(create && create->isEnabled());
    InDesigner<TFormPdfDesigner>([create] { create->trigger(); },
                                 [&](TFormPdfDesigner& d) { scenario(d, {"LABEL", "Etichetta"}); });
  }

  bool ShowsOnScreen(QPoint viewerPoint, const QColor& expected) {
    return test::ShowsOnScreen(*window_->Viewer(), viewerPoint, expected);
  }

  std::unique_ptr<TFormRaveloMain> window_;
};

// A layer of two green boxes.
constexpr const char* kLayerOfTwo =
    "[*Generale*]\r\nScala=10\r\n"
    "[Forma_1]\r\nX=20\r\nY=20\r\nW=60\r\nH=40\r\nShape=0\r\nPenColor=0\r\nPenStyle=0\r\nSurfaceType=1\r\n"
    "Pattern=1\r\nBackColor=65280\r\nForeColor=0\r\nKindOf=Forma\r\n"
    "[Forma_2]\r\nX=120\r\nY=20\r\nW=60\r\nH=40\r\nShape=0\r\nPenColor=0\r\nPenStyle=0\r\nSurfaceType=1\r\n"
    "Pattern=1\r\nBackColor=65280\r\nForeColor=0\r\nKindOf=Forma\r\n";

// A copy of what a layout keeps of an object, held by value so that it can be compared after the
// designer owning the object has closed.
struct Placed {
  std::string kind;
  QRect bounds;
  std::vector<std::string> text;
};

std::vector<Placed> Layout(const TFormGenericDesigner& designer) {
  std::vector<Placed> placed;
  // The order of Objects() is kept, so comparing two layouts index by index also compares the
  // order of their objects. Objects without text get an empty list.
  for (const auto& object : designer.Objects())
    placed.push_back({object->KindOf(), {object->GetPosition(), object->GetSize()},
                      object->HasText() ? object->GetText().Texts() : std::vector<std::string>{}});
  return placed;
}

// Two sessions on the same capture: the first builds four objects with the mouse and is saved on
// closing, the second opens the layer again and must find the same kinds, bounds and texts in the
// same order.
TEST_F(DesignerOnDisplay, ALayerMadeWithTheMouseComesBackAndShowsInTheViewer) {
  test::BoxRecorder answers(kIdYes);  // closing: save the layer
  std::vector<Placed> saved;
  QPoint shapeEdge;
  InDesigner<TFormScreenshotDesigner>(
      [this] { test::Component<QToolButton>(*window_, "BtnModifica")->click(); },
      [&](TFormScreenshotDesigner& d) {
        TOggetto* shape = DropFromPalette(d, "Forme", "Rettangolo", {40, 40});
        TOggetto* text = DropFromPalette(d, "Testi", "Testo", {220, 70});
        TOggetto* arrow = DropFromPalette(d, "Linee", "Freccia", {60, 200});
        TOggetto* note = DropFromPalette(d, "Pannelli", "Nota", {250, 180});
        ASSERT_TRUE(shape && text && arrow && note);
        EXPECT_EQ(shape->GetPosition(), QPoint(40, 40)) << "dropped where the pointer was let go";
        EXPECT_EQ(arrow->KindOf(), "Linea");

        // Move the shape by dragging its inside, then widen it by its bottom-right handle.
        const QRect was(shape->GetPosition(), shape->GetSize());
        // The drag starts at the centre, away from the edges, so it moves the shape instead of
        // resizing it. Dropped at (40,40) and moved by (30,20), the shape must end at (70,60).
        ASSERT_TRUE(Drag(d.Page()->mapToGlobal(TDesignerPage::kContentOrigin + was.center()),
                         d.Page()->mapToGlobal(TDesignerPage::kContentOrigin + was.center() + QPoint(30, 20))));
        EXPECT_EQ(shape->GetPosition(), was.topLeft() + QPoint(30, 20));
        // Position plus size is used because QRect::bottomRight() lies one pixel short of it in
        // each direction.
        const QPoint corner = shape->GetPosition() + QPoint(shape->GetSize().width(), shape->GetSize().height());
        ASSERT_TRUE(Drag(d.Page()->mapToGlobal(TDesignerPage::kContentOrigin + corner),
                         d.Page()->mapToGlobal(TDesignerPage::kContentOrigin + corner + QPoint(40, 25))));
        EXPECT_EQ(shape->GetSize(), was.size() + QSize(40, 25));

        // Shape and text selected with Ctrl+click, aligned at the top from the object menu.
        const auto centreOf = [&d](const TOggetto* o) {
          return d.Page()->mapToGlobal(TDesignerPage::kContentOrigin + o->GetPosition() +
                                       QPoint(o->GetSize().width() / 2, o->GetSize().height() / 2));
        };
        // The plain click makes the shape the whole selection and the Ctrl+click adds the text to
        // it. The right click that follows lands on a selected object, so the menu acts on both.
        ASSERT_TRUE(Click(centreOf(shape)));
        ASSERT_TRUE(Click(centreOf(text), 1, "ctrl"));
        ASSERT_EQ(d.Controller().GetSelection().size(), 2u);
        ASSERT_TRUE(Click(centreOf(text), 3));
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu) << "the object menu opens on a right click";
        // The entry is looked up by its visible text, one level down in the submenus, so renaming
        // it or moving it to another level makes this test fail.
        QAction* alignTop = nullptr;
        for (QAction* sub : menu->actions())
          if (sub->menu())
            for (QAction* item : sub->menu()->actions())
              if (item->text() == "Allinea in alto") alignTop = item;
        ASSERT_TRUE(alignTop && alignTop->isEnabled());
        // An open popup takes the mouse and the keys, so it is closed before the test goes on with
        // pointer input; the action is then triggered directly.
        menu->close();
        alignTop->trigger();
        EXPECT_EQ(shape->GetPosition().y(), text->GetPosition().y());

        EditTextOf(d, *text, "Riga_scritta");
        EXPECT_EQ(text->GetText().Texts(), std::vector<std::string>{"Riga_scritta"});
        EditTextOf(d, *note, "Nota_scritta");
        EXPECT_EQ(note->GetText().Texts(), std::vector<std::string>{"Nota_scritta"});
        // Taken before the designer closes, since the objects behind these pointers belong to it.
        saved = Layout(d);
        // One pixel in from the left edge at half height, where the outline is drawn. The same
        // point is later looked up in the viewer without conversion, so page and viewer
        // coordinates have to agree.
        shapeEdge = shape->GetPosition() + QPoint(1, shape->GetSize().height() / 2);
      });
  // If the first session stopped early, saved would be empty or short and the comparison below
  // would prove little.
  ASSERT_EQ(saved.size(), 4u);
  EXPECT_TRUE(FileExists(DescriptorFile(0))) << "saved on closing with Yes";

  InDesigner<TFormScreenshotDesigner>([this] { test::Component<QToolButton>(*window_, "BtnModifica")->click(); },
                                      [&](TFormScreenshotDesigner& d) {
                                        const std::vector<Placed> reopened = Layout(d);
                                        // Fatal on purpose: the loop indexes both lists by the
                                        // size of saved.
                                        ASSERT_EQ(reopened.size(), saved.size());
                                        for (size_t i = 0; i < saved.size(); ++i) {
                                          EXPECT_EQ(reopened[i].kind, saved[i].kind) << i;
                                          EXPECT_EQ(reopened[i].bounds, saved[i].bounds) << i;
                                          EXPECT_EQ(reopened[i].text, saved[i].text) << i;
                                        }
                                      });
  EXPECT_TRUE(ShowsOnScreen(shapeEdge, QColor(255, 0, 0))) << "the viewer shows the shape's red outline over the capture";
}

QPoint OnPage(const TFormGenericDesigner& designer, QPoint at) {
  return designer.Page()->mapToGlobal(TDesignerPage::kContentOrigin + at);
}

// The position is read at the time of the call, so a point kept from before a move or resize no
// longer hits the centre.
QPoint CentreOf(const TFormGenericDesigner& designer, const TOggetto& object) {
  return OnPage(designer, object.GetPosition() + QPoint(object.GetSize().width() / 2, object.GetSize().height() / 2));
}

// Del and "Elimina" act on the selection only: after a click on the empty page they ask nothing
// and delete nothing.
TEST_F(DesignerOnDisplay, DelAndEliminaDeleteOnlyASelectedObject) {
  // Every question gets Yes, so a question asked without a selection would show twice: as a
  // recorded box and as a missing object.
  test::BoxRecorder answers(kIdYes);
  InDesigner<TFormScreenshotDesigner>(
      [this] { test::Component<QToolButton>(*window_, "BtnModifica")->click(); },
      [&](TFormScreenshotDesigner& d) {
        TOggetto* title = DropFromPalette(d, "Testi", "Titolo", {60, 60});
        ASSERT_TRUE(title);
        ASSERT_TRUE(Click(CentreOf(d, *title)));
        ASSERT_EQ(d.CurrentObject(), title);
        ASSERT_TRUE(Click(OnPage(d, {300, 220})));
        ASSERT_TRUE(d.Controller().GetSelection().empty()) << "a click on the empty page selects nothing";
        EXPECT_EQ(d.ObjectList()->currentRow(), -1) << "and leaves no row current";
        // Both ways to delete are tried with nothing selected, the key through the X server and
        // the action directly.
        ASSERT_TRUE(Xdo("key Delete"));
        d.findChild<QAction*>("PopupElimina")->trigger();
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(answers.boxes.empty()) << answers.boxes.front().text;
        EXPECT_EQ(d.Objects().size(), 1u);

        ASSERT_TRUE(Click(CentreOf(d, *title)));
        ASSERT_TRUE(Xdo("key Delete"));
        EXPECT_TRUE(test::PumpUntil([&d] { return d.Objects().empty(); })) << "Del deletes the selected object";
        // Counted before the designer closes, so a question asked on closing is not included.
        ASSERT_EQ(answers.boxes.size(), 1u);
        EXPECT_EQ(answers.boxes[0].text, "Sicuri di voler eliminare l'oggetto selezionato?");
      });
}

// Cancelling the picture dialog of a dropped picture adds no object, and the layer saved on
// closing has no section for one.
TEST_F(DesignerOnDisplay, ACancelledPictureAddsNothing) {
  test::BoxRecorder answers(kIdYes);  // closing: save the layer
  InDesigner<TFormScreenshotDesigner>(
      [this] { test::Component<QToolButton>(*window_, "BtnModifica")->click(); },
      [&](TFormScreenshotDesigner& d) {
        // The drag is done by hand because DropFromPalette waits for a new object, and here none
        // must appear.
        d.FillPalette("Immagini");
        QListWidget* palette = d.PaletteList();
        const auto found = palette->findItems("Immagine", Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty());
        bool cancelled = false;
        // Installed before the drag, since the drop opens the dialog. Whatever dialog comes up is
        // closed, but cancelled becomes true only for a file dialog, so another kind fails the
        // wait below.
        test::WhenModalAbove(&d, [&](QWidget* dialog) {
          cancelled = qobject_cast<QFileDialog*>(dialog) != nullptr;
          dialog->close();
        });
        ASSERT_TRUE(Drag(palette->viewport()->mapToGlobal(palette->visualItemRect(found.front()).center()),
                         OnPage(d, {80, 80})));
        ASSERT_TRUE(test::PumpUntil([&] { return cancelled; })) << "no picture dialog";
        // Lets the code that follows the dialog's closing run, so an object added late would still
        // be seen.
        QApplication::processEvents();
        EXPECT_TRUE(d.Objects().empty());
        EXPECT_EQ(d.ObjectList()->count(), 0);
      });
  std::string layer;
  ASSERT_TRUE(ReadWholeFile(DescriptorFile(0), layer)) << "saved on closing with Yes";
  // The whole file is searched, so the name would be found in a section header as well as in a
  // value.
  EXPECT_EQ(layer.find("Immagine"), std::string::npos) << layer;
}

// A size chosen in the Font group grows a text object to what its text needs, as the text
// editor does: a title of one line at 28 points is not cut.
TEST_F(DesignerOnDisplay, TheFontGroupsSizeGrowsTheTextObject) {
  test::BoxRecorder answers(kIdNo);
  InDesigner<TFormScreenshotDesigner>(
      [this] { test::Component<QToolButton>(*window_, "BtnModifica")->click(); },
      [&](TFormScreenshotDesigner& d) {
        // The cast is unchecked and relies on "Titolo" making a TOggettoTesto; a null from a
        // failed drop stays null and is caught by the next line.
        auto* title = static_cast<TOggettoTesto*>(DropFromPalette(d, "Testi", "Titolo", {60, 60}));
        ASSERT_TRUE(title);
        const QSize was = title->GetSize();
        auto* size = d.findChild<QComboBox*>("EditDimensioneFont");
        ASSERT_TRUE(size && size->isVisible());
        // findText gives -1 when the list has no 28, which leaves the font unchanged or unset and
        // fails the check of the point size.
        size->setCurrentIndex(size->findText("28"));
        ASSERT_EQ(title->GetFont()->font.pointSize(), 28);
        const QSize needed = title->Label().MeasuredSize();
        // Without this the two checks below could pass for an object that didn't grow, simply
        // because the larger text still fitted in it.
        EXPECT_GT(needed.width(), was.width()) << "the test's text must outgrow the object";
        EXPECT_GE(title->GetSize().width(), needed.width());
        EXPECT_GE(title->GetSize().height(), needed.height());
        EXPECT_EQ(d.findChild<QSpinBox*>("EditLarghezza")->value(), title->GetSize().width()) << "the panel shows it";
        EXPECT_EQ(d.findChild<QSpinBox*>("EditAltezza")->value(), title->GetSize().height());
      });
}

// In English every dialog of the designer is English: the load, save and export dialogs' titles
// and filters, and the picture dialog's filters.
TEST_F(DesignerOnDisplay, TheFileDialogsSpeakTheUsersLanguage) {
  test::BoxRecorder answers(kIdNo);
  // The copy has a name of its own, so removing it afterwards can't take away another language
  // file in that folder.
  const std::string language = GetAppSubFolder("Langs") + "DesignerEnglish.lng";
  std::filesystem::copy_file(std::string(RAVELO_SOURCE_DIR) + "/data/Langs/English.lng", language,
                std::filesystem::copy_options::overwrite_existing);
  // Its destructor puts the setting back and removes the copy even when a failed ASSERT ends the
  // test early. The old language is stored here, before the setting is changed below.
  struct Restore {
    std::string language, file;
    ~Restore() {
      ProgramSettings.Lingua = language;
      FreeMessages();
      std::filesystem::remove(file);
    }
  } restore{ProgramSettings.Lingua, language};
  ProgramSettings.Lingua = "DesignerEnglish";
  struct Shown {
    std::string title;
    QStringList filters;
  };
  // Opens a file dialog, reads its title and filters and closes it without choosing a file. A
  // modal that is no file dialog leaves Shown empty, and the comparisons then fail.
  const auto opened = [](TFormGenericDesigner& d, const std::function<void()>& open) {
    Shown shown;
    test::WhenModalAbove(&d, [&](QWidget* dialog) {
      if (auto* files = qobject_cast<QFileDialog*>(dialog)) shown = {files->windowTitle().toStdString(), files->nameFilters()};
      dialog->close();
    });
    open();
    test::PumpUntil([&] { return !shown.title.empty() || !shown.filters.isEmpty(); });
    return shown;
  };
  InDesigner<TFormScreenshotDesigner>(
      [this] { test::Component<QToolButton>(*window_, "BtnModifica")->click(); },
      [&](TFormScreenshotDesigner& d) {
        const Shown load = opened(d, [&d] { d.findChild<QToolButton*>("BtnCaricaSchema")->click(); });
        EXPECT_EQ(load.title, "Load layout");
        EXPECT_EQ(load.filters, QStringList{"Screenshot layout (*.SCL *.scl)"});
        const Shown save = opened(d, [&d] { d.findChild<QAction*>("MenuItemSalvaConNome")->trigger(); });
        EXPECT_EQ(save.title, "Save layout");
        const Shown image = opened(d, [&d] { d.findChild<QToolButton*>("BtnEsportaImmagine")->click(); });
        EXPECT_EQ(image.title, "Export the schema as a picture");
        EXPECT_EQ(image.filters, (QStringList{"Bitmap file (*.BMP *.bmp)", "JPEG file (*.JPG *.jpg)", "PNG file (*.PNG *.png)"}));
        // The item is dropped by a direct call, since the dialog is what matters here and not the
        // drag.
        const Shown picture = opened(d, [&d] { d.DropPaletteItem("Immagine", "Immagine", {10, 10}); });
        EXPECT_EQ(picture.filters, (QStringList{"BMP file (*.BMP *.bmp)", "PNG file (*.PNG *.png)", "JPEG file (*.JPG *.jpg)",
                                                "GIF file (*.GIF *.gif)", "All files (*)"}));
      });
}

TEST_F(DesignerOnDisplay, APdfTemplateWithEveryItemKindIsSaved) {
  test::BoxRecorder answers(kIdNo);
  const std::string logo = UserDataFolder() + "Logo.png";
  ASSERT_TRUE(QImage(test::CapturePicture(0, 40, 30)).save(QString::fromStdString(logo)));
  auto* create = window_->findChild<QAction*>("PopCreaReport");
  ASSERT_TRUE(create && create->isEnabled());
  InDesigner<TFormPdfDesigner>([create] { create->trigger(); }, [&](TFormPdfDesigner& d) {
    // These replace the questions for a name and a picture with fixed answers, so no dialog
    // interrupts the drops or the save.
    d.AskName = [] { return std::string("Scheda"); };
    d.SetAskPicture([logo] { return logo; });
    const std::pair<std::string, QString> items[] = {
        {"SCREENSHOT", "Screenshot"}, {"TEXT", "Testo"}, {"LABEL", "Etichetta"}, {"IMAGE", "Immagine"}};
    // The items land at y 30, 150, 270 and 390, spaced so that one drop doesn't fall on the object
    // before it.
    int y = 30;
    for (const auto& [category, item] : items) {
      EXPECT_NE(DropFromPalette(d, category, item, {60, y}), nullptr) << category;
      y += 120;
    }
    ASSERT_TRUE(Click(d.findChild<QToolButton*>("BtnSalvaSchema")->mapToGlobal(QPoint(8, 8))));
  });
  const std::string path = UserDataFolder() + "Report/Scheda.scm";
  ASSERT_TRUE(FileExists(path));
  // The file is read back without the designer, so the count of four shows what was written and
  // not what the page held.
  const TSchemaLayer layer = LoadSchemaLayer(path);
  EXPECT_EQ(layer.Objects.size(), 4u);
  EXPECT_TRUE(layer.Failures.empty());
}

// Del typed into a field of the property panel asks whether to delete the object; the keys the
// user types on land in the question, and neither Return nor Escape deletes.
TEST_F(DesignerOnDisplay, DelWhileTypingANumberKeepsTheObject) {
  // A recorder answers boxes itself, so none may exist while the real question has to appear and
  // take keys. It is created at the end of each scenario for the closing question and removed when
  // the next designer starts.
  std::optional<test::BoxRecorder> closing;
  InEachDesigner([&](TFormGenericDesigner& d, const Item& item) {
    closing.reset();
    TOggetto* text = DropFromPalette(d, item.category, item.name, {218, 60});
    ASSERT_TRUE(text);
    for (const char* field : {"EditSinistra", "EditDimensioneFont"}) {
      for (const QString answer : {"Return", "Escape"}) {
        SCOPED_TRACE(std::string(field) + " " + answer.toStdString());
        auto* edit = d.findChild<QWidget*>(field);
        ASSERT_TRUE(edit);
        ASSERT_TRUE(Click(edit->mapToGlobal(edit->rect().center())));
        // Focus may sit on an inner part of the field, such as the line edit of a combo box, so a
        // focused descendant counts too.
        ASSERT_TRUE(test::PumpUntil([edit] { return edit->hasFocus() || edit->isAncestorOf(QApplication::focusWidget()); }));
        QString asked;
        test::WhenModalAbove(&d, [&](QWidget* box) {
          // A modal of another kind gives "?", which ends the wait below and then fails the
          // comparison with the expected question.
          asked = qobject_cast<QMessageBox*>(box) ? static_cast<QMessageBox*>(box)->text() : QStringLiteral("?");
          ASSERT_TRUE(test::PumpUntil([box] { return QApplication::activeWindow() == box; })) << "the question takes the keys";
          // The user is still typing when the question comes: these editing keys must not delete
          // anything. Return then presses the default button and Escape cancels, and both must
          // keep the object.
          ASSERT_TRUE(Xdo("key Home Delete 3 " + answer));
        });
        // The caret is put before the last character so that Del has something to remove. In a
        // field holding 218 it would stand between the 1 and the 8.
        ASSERT_TRUE(Xdo("key End Left Delete"));
        // Both conditions are needed: the question was seen, and the designer is the active modal
        // again, so the next round starts with no box open.
        ASSERT_TRUE(test::PumpUntil([&] { return !asked.isEmpty() && QApplication::activeModalWidget() == &d; }))
            << "Del asks and the question closes";
        EXPECT_EQ(asked.toStdString(), "Sicuri di voler eliminare l'oggetto selezionato?");
        ASSERT_EQ(d.Objects().size(), 1u) << "the object is kept";
      }
    }
    closing.emplace(kIdNo);
  });
}

// A name typed for a new template that another template already has asks before replacing
// it: No leaves that file as it was and the designer on its own file; Yes replaces it. Saving
// as another template under the opened template's own name asks the same.
TEST_F(DesignerOnDisplay, ANewTemplateNamedAsAnotherAsksBeforeReplacingIt) {
  const std::string report = UserSubFolder("Report") + "Fattura.scm";
  const std::string layout = UserSubFolder("Templates") + "Frecce.scl";
  // Both files start with two objects, while the page holds one at the first save. A replaced file
  // is therefore told from a kept one by its object count as well as its bytes.
  ASSERT_TRUE(WriteFileAtomically(report, kLayerOfTwo) && WriteFileAtomically(layout, kLayerOfTwo));
  std::optional<test::BoxRecorder> answers;
  // Saves under a path that already exists and checks the single question and its outcome: No
  // keeps the bytes and the opened file, Yes writes the page and makes path the opened file.
  const auto saveUnder = [&](TFormGenericDesigner& d, const std::string& path, int answer,
                             const std::function<void()>& save) {
    // A fresh recorder, so the count below covers this save alone.
    answers.emplace(answer);
    const std::string opened = d.OpenedFile();
    std::string before, bytes;
    ASSERT_TRUE(ReadWholeFile(path, before));
    save();
    ASSERT_EQ(answers->boxes.size(), 1u) << "one question";
    EXPECT_NE(answers->boxes[0].text.find(path), std::string::npos) << answers->boxes[0].text;
    // The default has to be No, so that a stray Return doesn't replace the file.
    EXPECT_EQ(answers->boxes[0].flags, kMbQuestion | kMbDefaultNo);
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    if (answer == kIdNo) {
      EXPECT_EQ(bytes, before) << "kept byte for byte";
      EXPECT_EQ(d.OpenedFile(), opened);
    } else {
      EXPECT_EQ(LoadSchemaLayer(path).Objects.size(), d.Objects().size()) << bytes;
      EXPECT_EQ(d.OpenedFile(), path);
    }
    answers.emplace(kIdNo);  // closing: nothing more to save
  };
  InDesigner<TFormPdfDesigner>([this] { window_->findChild<QAction*>("PopCreaReport")->trigger(); },
                               [&](TFormPdfDesigner& d) {
                                 d.AskName = [] { return std::string("Fattura"); };
                                 ASSERT_TRUE(DropFromPalette(d, "LABEL", "Etichetta", {60, 60}));
                                 auto* save = d.findChild<QToolButton*>("BtnSalvaSchema");
                                 // No comes first because Yes changes the opened file to this
                                 // path, after which keeping the designer on its own file could no
                                 // longer be told apart.
                                 for (int answer : {kIdNo, kIdYes})
                                   saveUnder(d, report, answer, [&] { ASSERT_TRUE(Click(save->mapToGlobal(QPoint(8, 8)))); });
                                 // The page now has two objects and the file one, so an unwanted
                                 // write would change the bytes. The designer has this very file
                                 // open by now, and saving as another template must ask all the
                                 // same.
                                 ASSERT_TRUE(DropFromPalette(d, "LABEL", "Etichetta", {60, 160}));
                                 auto* other = d.findChild<QAction*>("PopSalvaModello");
                                 ASSERT_TRUE(other);
                                 saveUnder(d, report, kIdNo, [&] { other->trigger(); });
                               });
  InDesigner<TFormScreenshotDesigner>([this] { test::Component<QToolButton>(*window_, "BtnModifica")->click(); },
                                      [&](TFormScreenshotDesigner& d) {
                                        ASSERT_TRUE(DropFromPalette(d, "Forme", "Rettangolo", {40, 40}));
                                        for (int answer : {kIdNo, kIdYes})
                                          saveUnder(d, layout, answer, [&] { d.SaveAsTemplate("Frecce"); });
                                        ASSERT_TRUE(DropFromPalette(d, "Forme", "Rettangolo", {40, 140}));
                                        saveUnder(d, layout, kIdNo, [&] { d.SaveAsTemplate("Frecce"); });
                                      });
}

// Loading a file that holds no layout says so and leaves the page as it was; an empty layout
// the user saved loads, and empties the page.
TEST_F(DesignerOnDisplay, LoadingAFileWithoutALayoutKeepsThePage) {
  test::BoxRecorder answers(kIdNo);
  InEachDesigner([&](TFormGenericDesigner& d, const Item& item) {
    // Each designer has its own extension, .scm for the report template and .scl for the layer.
    const std::string path = UserDataFolder() + (qobject_cast<TFormPdfDesigner*>(&d) ? "Appunti.scm" : "Appunti.scl");
    const auto load = [&](const std::string& bytes) {
      ASSERT_TRUE(WriteFileAtomically(path, bytes));
      // Drops the boxes of earlier loads, so the checks after each call see just the current one.
      answers.boxes.clear();
      test::WhenModalAbove(&d, [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog) << modal->metaObject()->className();
        dialog->selectFile(QString::fromStdString(path));
        // QFileDialog::accept is protected, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
      });
      d.findChild<QToolButton*>("BtnCaricaSchema")->click();
    };
    ASSERT_TRUE(DropFromPalette(d, item.category, item.name, {60, 60}));
    // An empty file, plain text, and well-formed sections that aren't a layout's: the last shows
    // that being readable as sections is not enough.
    for (const char* bytes : {"", "Appunti, nessun layout\r\n", "[Sezione]\r\nchiave=valore\r\n"}) {
      SCOPED_TRACE(bytes);
      load(bytes);
      ASSERT_EQ(answers.boxes.size(), 1u) << "the file is named in a box";
      EXPECT_EQ(answers.boxes[0].text, "Il file " + path + " non contiene un layout.");
      EXPECT_EQ(d.Objects().size(), 1u) << "the page keeps its object";
    }
    // The general section alone makes a layout, one of no objects, so it loads without a box and
    // the object kept so far disappears.
    load("[*Generale*]\r\nScala=10\r\n");
    EXPECT_TRUE(answers.boxes.empty()) << "an empty layout is a layout";
    EXPECT_TRUE(d.Objects().empty()) << "the empty layout takes the page's place";
  });
}

}  // namespace
}  // namespace ravelo
