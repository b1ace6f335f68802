// The designer forms shown on the display and driven as a user drives them: the page's lock, the
// object list's icons, the text editor each object prepares, captions of hidden objects, the
// connector and the property panel's title.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

#include "designer/Designerpage.h"
#include "designer/ModificaTesto.h"
#include "designer/Oggetto.h"
#include "designer/Screenshotdesigner.h"
#include "foundation/AtomicFile.h"
#include "foundation/Support/Supportfiles.h"
#include "imaging/Bmpfile.h"
#include "tests/designer/DesignerTestSupport.h"
#include "foundation/Settings.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/ModalDriver.h"

namespace ravelo {
namespace {

using test::DragOnPage;
using test::TestDesigner;

// In page coordinates, that is without TDesignerPage::kContentOrigin, which has to be added before
// comparing with rendered pixels.
QRect Bounds(const TOggetto& object) { return {object.GetPosition(), object.GetSize()}; }

QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

class DesignerOnDisplay : public test::DesignerFormFixture {
 protected:
  // Opened and shown.
  TestDesigner* Open(const std::string& folder, const std::string& schema = {}) {
    TestDesigner* designer = DesignerFormFixture::Open(folder, schema);
    designer->show();
    return designer;
  }
  // Selects through a band of one pixel in the page's corner, which empties the selection as long
  // as no object lies there. It calls the designer directly instead of sending mouse events, so it
  // also works while the page is locked.
  static void Deselect(TFormGenericDesigner* designer) { designer->SelectInBand({0, 0}, {1, 1}); }

  // The boxes saying that the program's language files are not beside the tests.
  test::BoxRecorder boxes_;
};

// Tries each kind of mouse input on the locked page and checks that nothing changed, then unlocks
// and repeats a drag. That last drag shows that the earlier ones failed because of the lock and
// not because the events missed the shape.
TEST_F(DesignerOnDisplay, ThePageTakesNoMouseInputWhileItsLockIsUp) {
  TestDesigner* designer = Open(Components());
  auto* lock = designer->findChild<QToolButton*>("BtnModifica");
  ASSERT_TRUE(lock);
  EXPECT_TRUE(lock->isChecked()) << "the designer opens with the page unlocked";
  TOggetto* shape = designer->DropPaletteItem("Forma", "Rettangolo", {100, 100});
  shape->SetSize(60, 40);
  QWidget* page = designer->Page();
  lock->click();
  ASSERT_FALSE(lock->isChecked());

  Deselect(designer);
  DragOnPage(page, {110, 110}, {150, 150});
  EXPECT_EQ(designer->CurrentObject(), nullptr) << "a press selects nothing";
  EXPECT_EQ(Bounds(*shape), QRect(100, 100, 60, 40)) << "nor drags";
  // The band runs from 50 to 400 both ways and so encloses the whole shape, which spans 100 to 160
  // by 100 to 140. Unlocked, it would have something to select.
  DragOnPage(page, {50, 50}, {400, 400});
  EXPECT_TRUE(designer->Controller().GetSelection().empty()) << "a band selects nothing";
  // Selected from code, because the locked page takes no press. The drag then starts at the
  // shape's bottom right corner, 100 + 60 and 100 + 40, where a resize would begin.
  designer->CambiaOggetto(0);
  DragOnPage(page, {160, 140}, {190, 170});
  EXPECT_EQ(Bounds(*shape), QRect(100, 100, 60, 40)) << "the handles resize nothing";

  QMimeData data;
  data.setData(PaletteMimeType("Forma"), "Rettangolo");
  data.setText("Rettangolo");
  // The enter event goes first, as in a real drag, and both events share the data object, which
  // must outlive them.
  QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(page, &enter);
  QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(page, &drop);
  EXPECT_EQ(designer->Objects().size(), 1u) << "a palette drop adds nothing";

  // Registered before the trigger, since the dialog holds up the code below until it is closed.
  test::WhenModal([](QWidget* dialog) { dialog->close(); });
  designer->findChild<QAction*>("MenuItemSalvaConNome")->trigger();
  Deselect(designer);
  DragOnPage(page, {110, 110}, {110, 110});
  EXPECT_EQ(designer->CurrentObject(), nullptr) << "a file dialog leaves the page locked";

  // The same press as before now selects the shape, and moving 10 pixels each way takes it from
  // 100, 100 to 110, 110 with its size kept.
  lock->click();
  DragOnPage(page, {110, 110}, {120, 120});
  EXPECT_EQ(designer->CurrentObject(), shape);
  EXPECT_EQ(Bounds(*shape), QRect(110, 110, 60, 40));
}

TEST_F(DesignerOnDisplay, TheObjectListShowsWhichObjectsAreHidden) {
  TestDesigner* designer = Open(Components());
  designer->DropPaletteItem("Forma", "Rettangolo", {10, 10});
  designer->DropPaletteItem("Forma", "Ellisse", {200, 10});
  const QListWidget* list = designer->ObjectList();
  // Icons are compared as images of one fixed size, 18 by 18, because two QIcon objects cannot be
  // compared for what they show.
  const auto shown = [list](int row) { return list->item(row)->icon().pixmap(18, 18).toImage(); };
  const QImage visible = designer->IconeElencoOggetti()[0].pixmap(18, 18).toImage();
  const QImage hidden = designer->IconeElencoOggetti()[1].pixmap(18, 18).toImage();
  ASSERT_FALSE(visible.isNull() || hidden.isNull()) << "the icons are shipped";
  // If both icons looked alike, the comparisons below would pass whatever the list showed.
  ASSERT_NE(visible, hidden);
  EXPECT_EQ(list->visualItemRect(list->item(0)).height(), 23);

  auto* hide = designer->findChild<QAction*>("PopupNascondi");
  // The action toggles the selected object, and the same trigger further down shows it again. Row
  // 0 is checked too, so that a change to the wrong row is noticed.
  hide->trigger();  // on the ellipse, dropped last
  ASSERT_FALSE(designer->Objects()[1]->IsVisible());
  EXPECT_EQ(designer->ElencoOggettiGetImageIndex(1), 1);
  EXPECT_EQ(shown(1), hidden);
  EXPECT_EQ(shown(0), visible);
  hide->trigger();
  EXPECT_EQ(shown(1), visible) << "shown again";
}

// Writes four palette items of its own, drops each and opens the text editor on it. Besides the
// enabled buttons it checks the effect of a click on the right alignment button, both in the
// object and in the saved file.
TEST_F(DesignerOnDisplay, EachObjectOffersOnlyTheTextEditorsButtonsItHonours) {
  Component("TestoLibero", "Object=Testo\r\nType=Testi\r\nLabel=Libero\r\nRefBase=Lib\r\nAllowsAlign=True\r\n");
  Component("TestoFisso", "Object=Testo\r\nType=Testi\r\nLabel=Fisso\r\nRefBase=Fis\r\nAllowsAlign=False\r\n");
  Component("Etichetta", "Object=TestoPdf\r\nType=Testi\r\nLabel=Etichetta\r\nRefBase=Lbl\r\nAllowsAlign=True\r\n");
  Component("Immagine", "Object=Immagine\r\nType=Testi\r\nLabel=Immagine\r\nRefBase=Img\r\nTransparent=False\r\n");
  TestDesigner* designer = Open(temp_.Path());
  struct Case {
    std::string kind, item;
    // In the order font dialog, styles, alignment, the same order in which the editor's buttons
    // are read below.
    TTextEditorButtons buttons;
    int alignmentAfterRight;
  };
  const Case cases[] = {{"Testo", "TestoLibero", {true, true, true}, 1},
                        {"Testo", "TestoFisso", {true, true, false}, 0},
                        {"TestoPdf", "Etichetta", {false, true, true}, 1},
                        {"Immagine", "Immagine", {true, false, false}, 0}};
  for (const Case& c : cases) {
    TOggetto* object = designer->DropPaletteItem(c.kind, c.item, {10, 10});
    ASSERT_TRUE(object) << c.item;
    TTextEditorButtons offered;
    bool stylesAlike = false, alignmentsAlike = false;
    // The lambda runs inside EditSelectedText, while the editor is open. It only records the
    // button states in the locals it captured by reference, and they are compared after the editor
    // has closed.
    test::WhenModal([&](QWidget* modal) {
      auto* editor = static_cast<TFormModificaTesto*>(modal);
      offered = {editor->BtnFont->isEnabled(), editor->BtnGrassetto->isEnabled(), editor->BtnSinistra->isEnabled()};
      stylesAlike = editor->BtnCorsivo->isEnabled() == offered.Styles && editor->BtnSottolineato->isEnabled() == offered.Styles;
      alignmentsAlike = editor->BtnCentro->isEnabled() == offered.Alignment && editor->BtnDestra->isEnabled() == offered.Alignment;
      // Clicked in every case: Qt ignores click() on a disabled button, so an object without
      // alignment keeps 0 while the others get 1.
      editor->BtnDestra->click();
      editor->BtnConferma->click();
    });
    // Edits the object just dropped, although all four are dropped at the same point.
    designer->EditSelectedText();
    EXPECT_EQ(offered, c.buttons) << c.item;
    EXPECT_TRUE(stylesAlike && alignmentsAlike) << c.item;
    EXPECT_EQ(object->GetAlignment(), c.alignmentAfterRight) << c.item;
  }
  const std::string schema = temp_.Path() + "Layer.scl";
  ASSERT_TRUE(designer->SaveSchema(schema));
  std::string saved;
  ASSERT_TRUE(ReadWholeFile(schema, saved));
  size_t rights = 0;
  // Counts the matches by searching on from one character past the last one. Two are expected,
  // from TestoLibero and Etichetta, the two cases whose alignment became 1.
  for (size_t at = saved.find("Align=RIGHT"); at != std::string::npos; at = saved.find("Align=RIGHT", at + 1)) ++rights;
  EXPECT_EQ(rights, 2u) << "only the texts that allow it are saved right-aligned:\n" << saved;
}

// Checks the two fonts in three places: the property panel's list, the text editor's list and the
// saved schema. A screen text then serves as the contrast, with more than two fonts on offer.
TEST_F(DesignerOnDisplay, APdfTextOffersOnlyThePdfFontsAndNoFontDialog) {
  TestDesigner* designer = Open(PdfComponents());
  auto* face = designer->findChild<QComboBox*>("EditFont");
  ASSERT_TRUE(face);
  TOggetto* label = designer->DropPaletteItem("TestoPdf", "Etichetta", {10, 10});
  ASSERT_TRUE(label);
  const QStringList pdfFonts{"Arial", "Times New Roman"};
  EXPECT_EQ(Items(face), pdfFonts);
  EXPECT_EQ(face->currentText(), "Arial");
  // Index 1 is Times New Roman. The change must reach the object's font at once, and the saved
  // file is searched for the same name later.
  face->setCurrentIndex(1);
  EXPECT_EQ(label->GetFont()->font.family(), "Times New Roman");
  test::WhenModal([&](QWidget* modal) {
    auto* editor = static_cast<TFormModificaTesto*>(modal);
    EXPECT_FALSE(editor->BtnFont->isEnabled());
    EXPECT_EQ(Items(editor->EditFontName), pdfFonts);
    editor->BtnAnnulla->click();
  });
  designer->EditSelectedText();
  const std::string schema = temp_.Path() + "Modello.scm";
  ASSERT_TRUE(designer->SaveSchema(schema));
  std::string saved;
  ASSERT_TRUE(ReadWholeFile(schema, saved));
  EXPECT_NE(saved.find("Font=Times New Roman,"), std::string::npos) << saved;

  // Opening a second designer replaces the one the fixture owns, so designer, face and label must
  // not be used from here on.
  TestDesigner* screen = Open(Components());
  screen->DropPaletteItem("Testo", "Testo", {10, 10});
  EXPECT_GT(screen->findChild<QComboBox*>("EditFont")->count(), 2) << "a screen text offers the screen's fonts";
}

// Renders the page before and after hiding and compares two cut-outs: the body has to change, the
// caption has to stay the same pixel for pixel.
TEST_F(DesignerOnDisplay, HidingAnObjectLeavesItsCaption) {
  TestDesigner* designer = Open(Components());
  TOggetto* shape = designer->DropPaletteItem("Forma", "Rettangolo", {100, 100});
  shape->SetLabelVisible(true);
  // Objects and captions are placed in page coordinates while the rendered image starts at the
  // page widget's corner, hence the shift by the content origin for both boxes.
  const QRect body = Bounds(*shape).translated(TDesignerPage::kContentOrigin);
  const TAngleLabel& caption = shape->Caption();
  const QRect captionBox = QRect(QPoint(caption.Left, caption.Top), caption.Size()).translated(TDesignerPage::kContentOrigin);
  ASSERT_FALSE(captionBox.isEmpty());
  const QImage before = designer->Page()->Render(false);
  designer->findChild<QAction*>("PopupNascondi")->trigger();
  ASSERT_FALSE(shape->IsVisible());
  EXPECT_TRUE(shape->IsLabelVisible());
  const QImage after = designer->Page()->Render(false);
  EXPECT_NE(after.copy(body), before.copy(body)) << "the body is hidden";
  EXPECT_EQ(after.copy(captionBox), before.copy(captionBox)) << "the caption stays";
  // Guards against a caption that was never painted, which would also look the same before and
  // after. The blank takes the render's format, because images of different formats compare as
  // unequal whatever they show.
  QImage blank(captionBox.size(), after.format());
  blank.fill(Qt::white);
  EXPECT_NE(after.copy(captionBox), blank) << "and shows its text";
}

// Joins a picture and an ellipse through the popup menu and checks the connector's box against the
// facing sides and the middles of both objects.
TEST_F(DesignerOnDisplay, ConnettiJoinsTwoObjectsSideBySide) {
  const std::string picture = temp_.Path() + "Foto.bmp";
  // The picture object takes its size from the file, so 60 by 90 here gives the box asserted after
  // the drop.
  SaveBmpFile(test::PatternPicture().scaled(60, 90), picture);
  TestDesigner* designer = Open(Components());
  // Replaces the picture that the fixture's Open supplies, and must come before the drop that asks
  // for it.
  designer->SetAskPicture([picture] { return picture; });
  TOggetto* photo = designer->DropPaletteItem("Immagine", "Immagine", {68, 75});
  TOggetto* ellipse = designer->DropPaletteItem("Forma", "Ellisse", {278, 75});
  ASSERT_TRUE(photo && ellipse);
  ASSERT_EQ(Bounds(*photo), QRect(68, 75, 60, 90));
  DragOnPage(designer->Page(), {40, 40}, {700, 500});
  ASSERT_EQ(designer->Controller().GetSelection().size(), 2u);
  auto* menu = designer->findChild<QMenu*>("PopupOggetto");
  auto* connect = designer->findChild<QAction*>("PopupConnetti");
  // The menu is never really opened, so its signal is emitted by hand before the action's state is
  // read.
  emit menu->aboutToShow();
  ASSERT_TRUE(connect->isEnabled());
  connect->trigger();
  ASSERT_EQ(designer->Objects().size(), 3u);
  // The connector is added last. Its left side is 68 + 60 = 128, and its lower edge is 75 + 45 =
  // 120, the middle of the picture.
  const QRect line = Bounds(*designer->Objects().back());
  EXPECT_EQ(line.left(), 128) << "from the picture's right side";
  // Uses x plus width, because QRect::right() is one less than that for historical reasons.
  EXPECT_EQ(line.x() + line.width(), 278) << "to the ellipse's left side";
  EXPECT_EQ(line.top(), 75 + ellipse->GetSize().height() / 2) << "from the ellipse's middle";
  EXPECT_EQ(line.y() + line.height(), 75 + 90 / 2) << "to the picture's middle";
}

// Opens a layer of two objects and expects the title to name the second one rather than keep the
// form's own text. A band over both then gives the title for several objects.
TEST_F(DesignerOnDisplay, ThePropertyTitleNamesTheObjectSelectedAtOpening) {
  const std::string schema = temp_.Path() + "Desc_3.scl";
  std::string layer = "[*Generale*]\r\nScala=10\r\n";
  for (const char* name : {"Forma_1", "Forma_2"})
    layer += std::string("[") + name + "]\r\nX=20\r\nY=20\r\nW=60\r\nH=40\r\nShape=0\r\nPenColor=0\r\nPenStyle=0\r\n" +
             "SurfaceType=1\r\nPattern=1\r\nBackColor=65280\r\nForeColor=0\r\nKindOf=Forma\r\n";
  ASSERT_TRUE(WriteFileAtomically(schema, layer));
  // A language of the test's own, whose form text is the panel's title before any selection.
  const std::string language = GetAppSubFolder("Langs") + "TitoloDesigner.lng";
  ForceDirectories(GetAppSubFolder("Langs"));
  ASSERT_TRUE(WriteFileAtomically(language, "FormScreenshotDesigner.TitoloProprieta.Caption= Nessuna\r\n"));
  // Puts the language back and removes the file on every way out, including a failed ASSERT, which
  // returns early. It is declared before the designer and therefore runs after the designer is
  // destroyed.
  struct Restore {
    std::string language, file;
    ~Restore() {
      ProgramSettings.Lingua = language;
      std::remove(file.c_str());
    }
  } restore{ProgramSettings.Lingua, language};
  // Set before the form is constructed, so that the form is built under the test's language.
  ProgramSettings.Lingua = "TitoloDesigner";
  TFormScreenshotDesigner designer("", nullptr);
  // The designer lives on the stack, so Qt must not delete it when it closes.
  designer.setAttribute(Qt::WA_DeleteOnClose, false);
  designer.OpenSchema(schema);
  designer.show();
  auto* title = designer.findChild<QLabel*>("TitoloProprieta");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), " Forma_2");
  // Both objects cover 20 to 80 by 20 to 60, well inside this band.
  designer.SelectInBand({0, 0}, {200, 200});
  EXPECT_EQ(title->text(), " Selezione multipla");
}

// With nothing selected the property panel shows no object: its own title, no values, no
// field to edit; choosing an object fills it again.
TEST_F(DesignerOnDisplay, WithNothingSelectedThePanelShowsNoObject) {
  TestDesigner* designer = Open(Components());
  auto* title = designer->findChild<QLabel*>("TitoloProprieta");
  auto* left = designer->findChild<QSpinBox*>("EditSinistra");
  const auto group = [designer](const char* name) { return designer->findChild<QWidget*>(name); };
  ASSERT_TRUE(title && left);
  // The argument names the step just taken, so a failure tells which of the three ways to an empty
  // selection went wrong.
  const auto showsNoObject = [&](const char* after) {
    EXPECT_EQ(title->text(), " Proprietà") << after;
    EXPECT_FALSE(group("GrpPosizione")->isEnabled() || group("GrpDimensioni")->isEnabled()) << after;
    EXPECT_EQ(left->text(), "") << after;
    // isHidden() looks at the widget's own state, whereas isVisible() would also be false if just
    // a parent were not shown.
    EXPECT_TRUE(group("GrpTesto")->isHidden() && group("GrpFont")->isHidden()) << after;
  };
  showsNoObject("opening an empty page");
  ASSERT_TRUE(designer->DropPaletteItem("Testo", "Testo", {40, 50}));
  Deselect(designer);
  showsNoObject("a click beside the objects");
  designer->CambiaOggetto(0);
  EXPECT_TRUE(group("GrpPosizione")->isEnabled());
  // The x of the drop position, which shows that the field was filled again from the object.
  EXPECT_EQ(left->text(), "40");
  EXPECT_FALSE(group("GrpFont")->isHidden());
  designer->EliminaOggetto(0);
  showsNoObject("deleting the only object");
}

}  // namespace
}  // namespace ravelo
