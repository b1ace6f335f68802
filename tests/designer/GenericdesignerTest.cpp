/*
 * Drives the designer through its own calls and through synthetic Qt events, then checks that the
 * objects, the object list, the selection, the page's pixels and the schema file agree. Objects
 * come from palette drops or from a loaded layer, and where saving matters the file is read again
 * through a second Open or through LoadSchemaLayer. Boxes and dialogs block the call that shows
 * them, so whatever answers them has to be in place before that call. Two fixtures add a prepared
 * layer, one of them over a capture. The last tests give plain numbers to the export, ruler and
 * grid functions and need no form.
 */
#include "designer/Genericdesigner.h"

#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QSpinBox>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

#include "designer/Designerpage.h"
#include "designer/Designerruler.h"
#include "designer/Oggetto.h"
#include "designer/Schemarender.h"
#include "designer/Screenshotdesigner.h"
#include "foundation/AtomicFile.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Bmpfile.h"
#include "tests/designer/DesignerTestSupport.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/ModalDriver.h"

namespace ravelo {
namespace {

using test::DoubleClickOnPage;
using test::DragOnPage;
using test::TestDesigner;

using GenericdesignerForm = test::DesignerFormFixture;

// Position and size in one value, so that a single comparison covers both and a failure prints all
// four numbers.
QRect Bounds(const TOggetto& object) { return {object.GetPosition(), object.GetSize()}; }

// Walks both component folders through their categories and items, so a component added to the
// data is tested without a change here. Each one has to yield an object of the kind its file
// declares.
TEST_F(GenericdesignerForm, EveryPaletteItemDropsItsObject) {
  for (const std::string& folder : {Components(), PdfComponents()}) {
    TestDesigner* designer = Open(folder);
    ASSERT_FALSE(designer->Categories().empty()) << folder;
    size_t dropped = 0;
    for (const std::string& category : designer->Categories()) {
      for (const std::string& item : ListPaletteItems(folder, category)) {
        // The kind is read from the component file itself. A file without the key gives "(None)",
        // for which the drop returns null, so the ASSERT below names the item at fault.
        const std::string kind = TComponentFile(folder + item + ".cmp").Read("Object", "(None)");
        TOggetto* object = designer->DropPaletteItem(kind, item, {30, 40});
        ASSERT_NE(object, nullptr) << item << " " << kind;
        ++dropped;
        EXPECT_EQ(object->KindOf(), kind) << item;
        EXPECT_EQ(object->GetPosition(), QPoint(30, 40));
        EXPECT_GT(object->GetSize().width(), 0) << item << ": a dropped object can be seen and grabbed";
        EXPECT_GT(object->GetSize().height(), 0) << item;
        EXPECT_EQ(designer->CurrentObject(), object);
        // A drop replaces the selection: after several drops only the newest object is selected,
        // which the operations that follow a drop rely on.
        EXPECT_EQ(designer->Controller().GetSelection(), std::vector<TOggetto*>{object});
        EXPECT_EQ(object->GetName(), item + "_" + object->GetLabelCaption()) << "named after item and caption";
        EXPECT_EQ(object->GetBase(), folder + item + ".cmp");
      }
    }
    // The designer stays the same for a whole folder, so the totals are compared with the running
    // count of drops. A drop that added two objects or no list row would show up here.
    EXPECT_EQ(designer->Objects().size(), dropped);
    EXPECT_EQ(designer->ObjectList()->count(), static_cast<int>(dropped));
    EXPECT_EQ(designer->DropPaletteItem("(None)", "Testo", {0, 0}), nullptr);
    EXPECT_EQ(designer->Objects().size(), dropped) << "a kind without an object creates nothing";
  }
}

// Two components share the RefBase "Txt" and differ in the case of their Type, which puts both the
// numbering and the grouping into categories to the test.
TEST_F(GenericdesignerForm, DroppedObjectsAreNumberedByTheirBase) {
  const std::string folder = temp_.Path();
  Component("Testo", "Object=Testo\nType=Testi\nRefBase=Txt\nLabel=Txt");
  Component("Altro", "Object=Forma\nType=testi\nRefBase=Txt");
  TestDesigner* designer = Open(folder);
  // The expected spelling is the one in Altro.cmp, so that component is met before Testo.cmp
  // although it was written second.
  EXPECT_EQ(designer->Categories(), std::vector<std::string>{"testi"}) << "case does not count; the first met wins";
  EXPECT_EQ(designer->DropPaletteItem("Testo", "Testo", {0, 0})->GetName(), "Testo_Txt1");
  EXPECT_EQ(designer->DropPaletteItem("Testo", "Testo", {0, 0})->GetLabelCaption(), "Txt2");
  designer->EliminaOggetto(0);
  // With Txt1 deleted only Txt2 is left. Numbering by the count of objects would give Txt2 a
  // second time; the next number is 3, so a caption in use is not repeated.
  EXPECT_EQ(designer->DropPaletteItem("Testo", "Testo", {0, 0})->GetLabelCaption(), "Txt3");
  // Categories folds "Testi" and "testi" into one entry, yet asking for the palette with this
  // spelling lists Testo alone.
  designer->FillPalette("Testi");
  ASSERT_EQ(designer->PaletteList()->count(), 1);
  EXPECT_EQ(designer->PaletteList()->item(0)->text().toStdString(), "Testo");
}

// An object's tag, its index in Objects and its row in the list are the same number. Deleting from
// the middle is the case that breaks this if the later objects are not renumbered.
TEST_F(GenericdesignerForm, RubberBandAndDeleteKeepListAndTagsInStep) {
  TestDesigner* designer = Open(Components());
  for (QPoint at : {QPoint(10, 10), QPoint(200, 10), QPoint(400, 300)}) designer->DropPaletteItem("Forma", "Rettangolo", at);
  // The band is given from its bottom-right corner to its top-left one, so the corners have to be
  // put in order first. It ends at y 250, which leaves out the object at (400, 300).
  designer->SelectInBand({500, 250}, {0, 0});
  EXPECT_EQ(designer->Controller().GetSelection().size(), 2u);
  EXPECT_EQ(designer->ObjectList()->selectedItems().size(), 2);
  // The nearest object starts at (10, 10), outside this band.
  designer->SelectInBand({0, 0}, {5, 5});
  EXPECT_EQ(designer->CurrentObject(), nullptr) << "a band that selects nothing clears the current object";
  EXPECT_FALSE(designer->Controller().IsFrameVisible());

  designer->show();
  designer->CambiaOggetto(1);
  // The name is copied now, because the object is gone once the deletion is confirmed.
  const std::string deleted = designer->Objects()[1]->GetName();
  {
    // Answers the question with Yes and keeps what was shown. It has to exist before the key is
    // sent, since the box opens while the event is being handled.
    test::BoxRecorder answer(kIdYes);
    auto* field = designer->findChild<QSpinBox*>("EditSinistra");
    // The release alone is enough to start the deletion. It goes to a spin box, not to the list or
    // the page, so the form has to pick the key up from its child fields.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    designer->activateWindow();
    QApplication::sendEvent(field, &release);
    ASSERT_EQ(answer.boxes.size(), 1u) << "Del asks while a field has the focus";
  }
  ASSERT_EQ(designer->Objects().size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(designer->Objects()[i]->GetName(), deleted);
    // Deleting index 1 of three leaves objects that had the tags 0 and 2; the second one must now
    // carry 1.
    EXPECT_EQ(designer->Objects()[i]->GetTag(), i);
    EXPECT_EQ(designer->ObjectList()->item(i)->text().toStdString(), designer->Objects()[i]->GetName());
  }
  // Index 0 twice, because the remaining object moves down after the first deletion. Deleting the
  // last one also has to clear the current object and its frame.
  designer->EliminaOggetto(0);
  designer->EliminaOggetto(0);
  EXPECT_EQ(designer->CurrentObject(), nullptr);
  EXPECT_FALSE(designer->Controller().IsFrameVisible());
}

// The three answers differ in two results: Cancel keeps the form and writes nothing, No closes and
// writes nothing, Yes writes and then closes.
TEST_F(GenericdesignerForm, ClosingAsksWhetherToSave) {
  const std::string schema = temp_.Path() + "Layer.scl";
  struct Case {
    int answer;
    bool staysOpen;
    bool written;
  };
  for (const Case& c : {Case{kIdCancel, true, false}, Case{kIdNo, false, false}, Case{kIdYes, false, true}}) {
    // The file is removed before each round, so its presence afterwards can only come from that
    // round. Opening with a path that does not exist starts an empty schema that still knows where
    // to save.
    std::remove(schema.c_str());
    TestDesigner* designer = Open(Components(), schema);
    designer->DropPaletteItem("Forma", "Rettangolo", {50, 60});
    designer->show();
    test::BoxRecorder answer(c.answer);
    designer->close();
    ASSERT_EQ(answer.boxes.size(), 1u);
    EXPECT_EQ(answer.boxes[0].flags, kMbYesNoCancel);
    EXPECT_EQ(designer->isVisible(), c.staysOpen) << c.answer;
    EXPECT_EQ(FileExists(schema), c.written) << c.answer;
  }
}

// The folder in the path does not exist, so the write fails after the Yes. Closing anyway would
// lose the drawing, so the close has to be given up when the save reports failure.
TEST_F(GenericdesignerForm, AFailedSaveOnCloseKeepsTheDesignerOpen) {
  TestDesigner* designer = Open(Components(), temp_.Path() + "missing/folder/Layer.scl");
  designer->show();
  test::BoxRecorder answer(kIdYes);
  designer->close();
  EXPECT_TRUE(designer->isVisible());
  EXPECT_EQ(answer.boxes.size(), 2u) << "the question, then why the save failed";
}

// Ctrl+A in the object list then Del deletes every object, after one question that counts them;
// sizes below 1 are refused.
TEST_F(GenericdesignerForm, DelDeletesEveryRowSelectedAndSizesStayPositive) {
  TestDesigner* designer = Open(Components());
  designer->DropPaletteItem("Forma", "Ellisse", {20, 30});
  designer->DropPaletteItem("Linea", "Freccia", {100, 30});
  designer->DropPaletteItem("Testo", "Testo", {40, 200});
  designer->show();
  auto* width = designer->findChild<QSpinBox*>("EditLarghezza");
  auto* height = designer->findChild<QSpinBox*>("EditAltezza");
  // The fields act on the current object, the text dropped last. Both values lie below the
  // minimum, and each ends up as 1 as soon as it is set.
  width->setValue(-40);
  height->setValue(0);
  EXPECT_EQ(designer->CurrentObject()->GetSize(), QSize(1, 1));
  // Selecting the rows also selects the objects, which is what the deletion works on; before this
  // call only the last drop was selected.
  designer->ObjectList()->selectAll();
  test::BoxRecorder answer(kIdYes);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
  designer->activateWindow();
  QApplication::sendEvent(designer->ObjectList(), &release);
  ASSERT_EQ(answer.boxes.size(), 1u);
  EXPECT_EQ(answer.boxes[0].text, "Sicuri di voler eliminare i 3 oggetti selezionati?");
  EXPECT_TRUE(designer->Objects().empty());
  EXPECT_EQ(designer->ObjectList()->count(), 0);
}

// The close question names the file a Yes writes: after another file was loaded, that one.
TEST_F(GenericdesignerForm, TheCloseQuestionNamesTheFileItWrites) {
  const std::string first = temp_.Path() + "First.scl", other = temp_.Path() + "Other.scl";
  // A layer that holds only the general section is valid and has no objects, so loading it shows
  // no box that would disturb the count below.
  ASSERT_TRUE(WriteFileAtomically(other, "[*Generale*]\r\nScala=10\r\n"));
  TestDesigner* designer = Open(Components(), first);
  designer->show();
  // Loading a second file also changes the target of a later save. A question built from the path
  // given at the start would name First.scl while Other.scl was written.
  designer->OpenSchema(other);
  test::BoxRecorder answer(kIdCancel);
  designer->close();
  EXPECT_TRUE(designer->isVisible());
  ASSERT_EQ(answer.boxes.size(), 1u);
  EXPECT_EQ(answer.boxes[0].text, "Salvare lo schema corrente nel file " + other + "?");
}

// With nobody to answer (the program is ended from outside), closing keeps the schema in its
// file without a question; without a file to keep it in, the designer stays open.
TEST_F(GenericdesignerForm, WithNobodyToAnswerClosingKeepsTheSchemaInItsFile) {
  const std::string schema = temp_.Path() + "Kept.scl";
  // The round with a file comes first and the round without one cannot write to it, so the check
  // after the loop still sees what the first round saved.
  for (const std::string& file : {schema, std::string()}) {
    SCOPED_TRACE(file.empty() ? "without a file" : "with its file");
    TestDesigner* designer = Open(Components(), file);
    designer->DropPaletteItem("Forma", "Ellisse", {20, 30});
    designer->show();
    // The setting is global, so it is held just around the close and taken back before anything
    // else can show a box.
    SetUnattended(true);
    designer->close();
    SetUnattended(false);
    EXPECT_EQ(designer->isVisible(), file.empty());
  }
  // The single object can only come from the file, as this designer is opened anew and nothing is
  // dropped on it.
  EXPECT_EQ(Open(Components(), schema)->Objects().size(), 1u) << "the schema was not kept";
}

// Scala counts in tenths: 10 is full size and 5 is half, while the ruler counts in hundredths, so
// 5 gives 50. The blank page is 986 x 769 at full size; half of that, rounded down, is 493 x 384.
// Without a schema the scale is 100.
TEST_F(GenericdesignerForm, TheZoomOfASchemaScalesPageAndRulers) {
  const std::string schema = temp_.Path() + "Half.scl";
  ASSERT_TRUE(WriteFileAtomically(schema, "[*Generale*]\r\nScala=5\r\n"));
  TestDesigner* designer = Open(Components(), schema);
  EXPECT_EQ(designer->Page()->size(), QSize(493, 384));
  EXPECT_EQ(designer->RulerScale(), 50);
  EXPECT_EQ(Open(Components())->RulerScale(), 100);
}

TEST_F(GenericdesignerForm, SavedObjectsComeBackInTheirPlaces) {
  const std::string schema = temp_.Path() + "Layer.scl";
  TestDesigner* designer = Open(Components(), schema);
  designer->DropPaletteItem("Forma", "Ellisse", {20, 30});
  designer->DropPaletteItem("Linea", "Freccia", {100, 30});
  designer->DropPaletteItem("Testo", "Testo", {40, 200});
  designer->SelectInBand({0, 0}, {600, 600});
  // Aligning moves the objects away from where they were dropped, so the file has to hold their
  // present places and not those of the drop.
  designer->Controller().Align(amLeft);
  std::vector<std::pair<std::string, QRect>> saved;
  // Names and bounds are copied as values, since the fixture owns one designer at a time and the
  // objects of this one cannot be counted on after the next Open.
  for (const auto& object : designer->Objects()) saved.emplace_back(object->GetName(), Bounds(*object));
  ASSERT_TRUE(designer->SaveSchema(schema));

  TestDesigner* reopened = Open(Components(), schema);
  ASSERT_EQ(reopened->Objects().size(), saved.size());
  for (size_t i = 0; i < saved.size(); ++i) {
    EXPECT_EQ(reopened->Objects()[i]->GetName(), saved[i].first);
    EXPECT_EQ(Bounds(*reopened->Objects()[i]), saved[i].second) << saved[i].first;
  }
  EXPECT_EQ(reopened->windowTitle().toStdString(), "Designer - Layer.scl");
}

// The sizes are set by hand so that every point below can be worked out without knowing the
// components' own sizes.
TEST_F(GenericdesignerForm, TheMouseOnThePageSelectsMovesAndResizes) {
  TestDesigner* designer = Open(Components());
  TOggetto* shape = designer->DropPaletteItem("Forma", "Rettangolo", {100, 100});
  shape->SetSize(60, 40);
  TOggetto* other = designer->DropPaletteItem("Forma", "Ellisse", {300, 100});
  other->SetSize(50, 50);
  QWidget* page = designer->Page();

  // The press is 10 pixels inside the shape and the move is (13, 7), so the corner goes from (100,
  // 100) to (113, 107). The odd distances show that the move is not rounded to a grid.
  DragOnPage(page, {110, 110}, {123, 117});
  EXPECT_EQ(designer->CurrentObject(), shape) << "a press on an object selects it";
  EXPECT_EQ(Bounds(*shape), QRect(113, 107, 60, 40)) << "and the drag moves it";

  // The handle lies on the bottom-right corner, at 113 + 60 = 173 and 107 + 40 = 147. Pulling it
  // by (20, 20) makes 60 x 40 into 80 x 60 and leaves the top-left corner in place.
  DragOnPage(page, {173, 147}, {193, 167});
  EXPECT_EQ(Bounds(*shape), QRect(113, 107, 80, 60)) << "the bottom-right handle resizes";

  // A press and release at one point, inside the ellipse, which reaches from (300, 100) to (350,
  // 150). The order of the selection checked next is the order of picking.
  DragOnPage(page, {320, 120}, {320, 120}, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(designer->Controller().GetSelection(), (std::vector<TOggetto*>{shape, other})) << "Ctrl adds";
  EXPECT_EQ(Bounds(*other), QRect(300, 100, 50, 50)) << "Ctrl+click does not move";

  DragOnPage(page, {600, 400}, {90, 90});
  EXPECT_EQ(designer->Controller().GetSelection(), (std::vector<TOggetto*>{shape, other})) << "a band from bottom right";
  // This band covers x from 250 to 600. The rectangle now ends at 113 + 80 = 193 and stays
  // outside.
  DragOnPage(page, {600, 400}, {250, 90});
  EXPECT_EQ(designer->Controller().GetSelection(), std::vector<TOggetto*>{other});
  DragOnPage(page, {700, 500}, {650, 450});
  EXPECT_EQ(designer->CurrentObject(), nullptr) << "an empty band selects nothing";
  EXPECT_FALSE(designer->Controller().IsFrameVisible());
}

// The command depends on the number of selected objects, and the order in which they were picked
// must not turn the line round.
TEST_F(GenericdesignerForm, ConnectJoinsExactlyTwoSelectedObjectsFromTheFirstListed) {
  TestDesigner* designer = Open(Components());
  designer->DropPaletteItem("Forma", "Rettangolo", {10, 10})->SetSize(20, 20);
  designer->DropPaletteItem("Forma", "Ellisse", {100, 100})->SetSize(10, 10);
  auto* menu = designer->findChild<QMenu*>("PopupOggetto");
  auto* connect = designer->findChild<QAction*>("PopupConnetti");
  ASSERT_TRUE(menu && connect);

  designer->CambiaOggetto(1);
  // The enabled state is worked out when the menu is about to open. Emitting the signal runs that
  // step without a popup, which would wait for input.
  emit menu->aboutToShow();
  EXPECT_FALSE(connect->isEnabled()) << "one object";
  // The method checks the selection by itself too, so a caller that does not come through the menu
  // gets null and no stray line.
  EXPECT_EQ(designer->ConnettiOggetti(), nullptr);

  designer->RaggruppaOggetto(0);  // picked second, listed first
  emit menu->aboutToShow();
  ASSERT_TRUE(connect->isEnabled());
  connect->trigger();
  ASSERT_EQ(designer->Objects().size(), 3u);
  const TOggetto& line = *designer->Objects().back();
  EXPECT_EQ(line.KindOf(), "Linea");
  // The new line is the third object and takes its index, 2, into its name.
  EXPECT_EQ(line.GetName(), "Connettore_2");
  EXPECT_EQ(designer->ObjectList()->item(2)->text(), "Connettore_2");
  // The line's box runs in x from 20 to 100, the ellipse's left edge, and in y from 30, the
  // rectangle's bottom edge, to 110, the ellipse's bottom edge.
  EXPECT_EQ(QRect(line.GetPosition(), line.GetSize()), QRect(20, 30, 80, 80)) << "from the rectangle's corner";
  EXPECT_EQ(designer->CurrentObject(), &line);
}

// One designer takes all three drops, so the expected count is a running total: the first drop
// adds an object, and the other two must leave it at 1.
TEST_F(GenericdesignerForm, APaletteDropOnThePageCreatesTheObjectThere) {
  TestDesigner* designer = Open(Components());
  struct Case {
    std::string format;
    size_t objects;
  };
  for (const Case& c : {Case{PaletteMimeType("Linea").toStdString(), 1}, Case{"text/plain", 1},
                        Case{PaletteMimeType("Sconosciuto").toStdString(), 1}}) {
    QMimeData data;
    data.setData(QString::fromStdString(c.format), "Freccia");
    // Each payload also carries plain text with a valid item name. The drop must therefore be
    // judged by its palette format and not by the presence of a usable name.
    data.setText("Freccia");
    QDragEnterEvent enter(QPoint(70, 80), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(designer->Page(), &enter);  // Qt delivers a drop only after its entry
    QDropEvent drop(QPointF(70, 80), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(designer->Page(), &drop);
    EXPECT_EQ(designer->Objects().size(), c.objects) << c.format;
  }
  EXPECT_EQ(designer->Objects()[0]->KindOf(), "Linea");
  // The event's point is in the page widget's coordinates and an object's position in those of the
  // content, so the origin of the content is subtracted once. Leaving that out would shift each
  // drop by the border.
  EXPECT_EQ(designer->Objects()[0]->GetPosition(), QPoint(70, 80) - TDesignerPage::kContentOrigin)
      << "the page's point is taken inside its border";
}

// Both kinds hold a text but open different dialogs, so the class of the dialog is checked along
// with the edited lines.
TEST_F(GenericdesignerForm, TextsAndPanelTextsAreEditedInTheirDialogs) {
  TestDesigner* designer = Open(Components());
  struct Case {
    std::string kind, item;
    const char* dialogClass;
  };
  for (const Case& c : {Case{"Testo", "Testo", "ravelo::TFormModificaTesto"},
                        Case{"Pannello", "Nota", "ravelo::TFormModificaTestoPannello"}}) {
    TOggetto* object = designer->DropPaletteItem(c.kind, c.item, {10, 10});
    ASSERT_TRUE(object && object->HasText()) << c.item;
    std::string shown;
    // EditSelectedText does not return until its dialog closes, so the timer is set first and
    // fires inside the dialog's own event loop. Capturing by reference is sound because that
    // happens while this round's variables still exist.
    QTimer::singleShot(0, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_TRUE(dialog);
      shown = dialog->metaObject()->className();
      dialog->findChild<QPlainTextEdit*>("EditTesto")->setPlainText("Riga uno\nRiga due");
      dialog->findChild<QPushButton*>("BtnConferma")->click();
    });
    designer->EditSelectedText();
    EXPECT_EQ(shown, c.dialogClass);
    // The line break typed in the dialog splits the text into two entries.
    EXPECT_EQ(object->GetText().Texts(), (std::vector<std::string>{"Riga uno", "Riga due"})) << c.item;
  }
}

// The four objects lie far enough apart that a double click near a corner reaches one of them
// alone. All four become the current object; only the text and the panel open a dialog.
TEST_F(GenericdesignerForm, ADoubleClickEditsOnlyTheObjectsThatAskForIt) {
  const std::string picture = temp_.Path() + "Foto.bmp";
  SaveBmpFile(test::PatternPicture().scaled(60, 40), picture);
  TestDesigner* designer = Open(Components());
  // The picture object needs a file before it can be created. The path is captured by value, so
  // the callback does not depend on this function's variables.
  designer->SetAskPicture([picture] { return picture; });
  struct Case {
    std::string kind, item;
    QPoint at;
    bool edits;
  };
  for (const Case& c : {Case{"Immagine", "Immagine", {20, 20}, false}, Case{"Forma", "Rettangolo", {200, 20}, false},
                        Case{"Testo", "Testo", {20, 200}, true}, Case{"Pannello", "Nota", {200, 200}, true}}) {
    TOggetto* object = designer->DropPaletteItem(c.kind, c.item, c.at);
    ASSERT_TRUE(object && !object->GetSize().isEmpty()) << c.item;
    // This tiny band clears the selection that the drop made. The check of the current object at
    // the end then shows that the double click itself selected it.
    designer->SelectInBand({0, 0}, {1, 1});
    std::string opened;
    QTimer::singleShot(0, [&opened] {
      // For an object that opens nothing there is no modal widget, the timer runs in processEvents
      // below and the name stays empty. For the others it closes the dialog, without which the
      // double click would not return.
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        opened = dialog->objectName().toStdString();
        dialog->close();
      }
    });
    DoubleClickOnPage(designer->Page(), c.at + QPoint(2, 2));
    QApplication::processEvents();
    EXPECT_EQ(!opened.empty(), c.edits) << c.item << " opened " << opened;
    EXPECT_EQ(designer->CurrentObject(), object) << c.item;
  }
}

// The designer as the program makes it: the picture of a new picture object is asked for in
// the open dialog.
class PlainDesigner : public TFormGenericDesigner {
 public:
  std::string GetComponentsFolder() const override { return std::string(RAVELO_DATA_DIR) + "/Components/"; }
};

// The picture question is cancelled in each language, which covers two things at once: the
// translated filters, and that a cancelled question leaves neither an object nor a list row.
TEST_F(GenericdesignerForm, ThePictureDialogOffersEachPictureTypeAndAnyFile) {
  struct Case {
    const char* language;
    QStringList filters;
  };
  for (const Case& c : {Case{"Italiano", {"File BMP (*.BMP *.bmp)", "File PNG (*.PNG *.png)", "File JPEG (*.JPG *.jpg)",
                                          "File GIF (*.GIF *.gif)", "Tutti i file (*)"}},
                        Case{"English", {"BMP file (*.BMP *.bmp)", "PNG file (*.PNG *.png)", "JPEG file (*.JPG *.jpg)",
                                         "GIF file (*.GIF *.gif)", "All files (*)"}}}) {
    // Messages are global, so the language is loaded before the form is built and dropped again
    // after the dialog has been seen; otherwise it would reach later tests.
    LoadMessages(std::string(RAVELO_DATA_DIR) + "/Langs/" + c.language + ".lng");
    PlainDesigner designer;
    // This designer lives on the stack. Qt must not delete it when it closes, or it would be
    // destroyed twice.
    designer.setAttribute(Qt::WA_DeleteOnClose, false);
    designer.OpenSchema({});
    QStringList filters;
    test::WhenModal([&](QWidget* modal) {
      // The filters are read while the dialog is open, because it is gone once the drop returns.
      // Closing it without a choice is the cancel.
      if (auto* dialog = qobject_cast<QFileDialog*>(modal)) filters = dialog->nameFilters();
      modal->close();
    });
    TOggetto* object = designer.DropPaletteItem("Immagine", "Immagine", {10, 10});
    FreeMessages();
    EXPECT_EQ(filters, c.filters) << c.language;
    EXPECT_EQ(object, nullptr) << "a cancelled dialog adds nothing";
    EXPECT_TRUE(designer.Objects().empty());
    EXPECT_EQ(designer.ObjectList()->count(), 0);
  }
}

// A text object is current, so there is a text that Enter could open. The key goes to a plain
// number field and to the font size, where Enter belongs to the field.
TEST_F(GenericdesignerForm, EnterInThePropertyPanelOpensNoTextEditor) {
  TestDesigner* designer = Open(Components());
  ASSERT_TRUE(designer->DropPaletteItem("Testo", "Testo", {10, 10}));
  designer->show();
  for (const char* field : {"EditSinistra", "EditDimensioneFont"}) {
    QWidget* edit = designer->findChild<QWidget*>(field);
    ASSERT_TRUE(edit && edit->isVisible()) << field;
    std::string opened;
    // If a dialog did open, this would note its name and close it, so the test fails with a
    // message where it would otherwise hang.
    QTimer::singleShot(0, [&opened] {
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        opened = dialog->objectName().toStdString();
        dialog->close();
      }
    });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    QApplication::processEvents();
    EXPECT_EQ(opened, "") << field;
  }
}

// A template name has to be a bare file name. Names with a separator of either kind, the parent
// folder and an empty name are refused, each with one box and without calling the listener.
TEST_F(GenericdesignerForm, TemplatesStayInTheirFolderAndAreAnnouncedAtOnce) {
  int announced = 0;
  // The callback is called once for each template saved, so the counter also shows calls that
  // should not have happened.
  auto designer = std::make_unique<TFormScreenshotDesigner>("", [&] { ++announced; });
  designer->setAttribute(Qt::WA_DeleteOnClose, false);
  const std::string layer = temp_.Path() + "Desc_12.scl";
  designer->OpenSchema(layer);
  EXPECT_EQ(designer->windowTitle().toStdString(), "Screenshot Template Designer - Desc_12.scl");
  designer->DropPaletteItem("Forma", "Rettangolo", {5, 5});
  test::BoxRecorder errors;
  for (const char* name : {"../Frecce", "a/b", "..", "", "a\\b"}) {
    EXPECT_FALSE(designer->SaveAsTemplate(name)) << name;
    // A refused name must leave the opened file alone. If the path changed before the check, a
    // later save would go to the wrong place.
    EXPECT_EQ(designer->OpenedFile(), layer);
    EXPECT_EQ(designer->windowTitle().toStdString(), "Screenshot Template Designer - Desc_12.scl");
  }
  EXPECT_EQ(errors.boxes.size(), 5u);
  EXPECT_EQ(announced, 0);
  ASSERT_TRUE(designer->SaveAsTemplate("Frecce"));
  EXPECT_EQ(announced, 1);
  // From here the designer works on the template: a plain save goes to the template and no longer
  // to the capture's layer.
  EXPECT_EQ(designer->OpenedFile(), userData_ + "Templates/Frecce.scl");
  EXPECT_EQ(designer->windowTitle().toStdString(), "Screenshot Template Designer - Frecce.scl");
  EXPECT_TRUE(FileExists(designer->OpenedFile()));
  // The layer was never written, so it does not exist. If saving as a template stored the open
  // layer first, the file would be here.
  EXPECT_FALSE(FileExists(layer)) << "the capture's layer is left as it was";

  auto* item = designer->findChild<QAction*>("MenuItemSalvaComeModello");
  ASSERT_TRUE(item);
  const QList<QAction*> fileSave = designer->findChild<QMenu*>("MenuItemSalva")->actions();
  ASSERT_EQ(fileSave.size(), 2);
  EXPECT_EQ(fileSave[0]->objectName(), "MenuItemSalvaConNome");
  EXPECT_EQ(fileSave[1], item) << "under Salva, after Salva con nome";
  // The menu command asks for the name in a modal prompt, so the answer is prepared before the
  // action is triggered.
  test::WhenModal([](QWidget* prompt) {
    test::Child<QLineEdit>(prompt, "EditCampo")->setText("Cornici");
    test::Child<QAbstractButton>(prompt, "BtnConferma")->click();
  });
  item->trigger();
  EXPECT_EQ(designer->OpenedFile(), userData_ + "Templates/Cornici.scl");
  EXPECT_EQ(announced, 2);
}

// A green box with a red outline at (20, 20), 60 x 40.
constexpr const char* kOneShapeLayer =
    "[*Generale*]\r\nScala=10\r\n[Forma_1]\r\nX=20\r\nY=20\r\nW=60\r\nH=40\r\nLabel=\r\nLabelVis=0\r\n"
    "Shape=0\r\nPenColor=255\r\nPenStyle=0\r\nSurfaceType=1\r\nPattern=1\r\nBackColor=65280\r\nForeColor=0\r\n"
    "KindOf=Forma\r\n";

// The layer's shape over a 200 x 150 capture that is blue but for a yellow top-left pixel.
class CaptureLayer : public GenericdesignerForm {
 protected:
  // The base class and the members are ready when the body runs, so both files can be written
  // here. An EXPECT is used because a gtest ASSERT returns from its function, which a constructor
  // does not allow.
  CaptureLayer() {
    capture_.fill(QColor(10, 20, 200));
    capture_.setPixelColor(0, 0, QColor(255, 255, 0));
    SaveBmpFile(capture_, picture_);
    EXPECT_TRUE(WriteFileAtomically(schema_, kOneShapeLayer));
  }
  // The caller owns the designer through the pointer, so deletion on close is turned off; with it
  // on, an export that closes the form would leave the pointer dangling.
  std::unique_ptr<TFormScreenshotDesigner> Designer(const std::string& background) const {
    auto designer = std::make_unique<TFormScreenshotDesigner>(background, nullptr);
    designer->setAttribute(Qt::WA_DeleteOnClose, false);
    return designer;
  }

  QImage capture_{200, 150, QImage::Format_RGB32};
  // Both paths are built from the temporary folder in the base fixture, which is constructed
  // before these members.
  const std::string picture_ = temp_.Path() + "Capture.bmp";
  const std::string schema_ = temp_.Path() + "Desc_1.scl";
};

// Exports the same layer twice, once straight from the file and once from a form with the shape
// selected. Equal pictures show that the frame and the handles belong to the screen and not to the
// drawing.
TEST_F(CaptureLayer, TheDrawingIsExportedOffScreenWithoutFrameAndHandles) {
  struct Case {
    std::string background;
    QSize size;
    QColor beside;
  };
  // With a capture the page is its size plus one pixel of border on each side, 200 + 2 by 150 + 2.
  // Without one it is the blank page at full scale.
  for (const Case& c : {Case{picture_, {202, 152}, QColor(10, 20, 200)}, Case{"", {986, 769}, Qt::white}}) {
    SCOPED_TRACE(c.background);
    test::BoxRecorder boxes;
    const std::string direct = temp_.Path() + "Direct.bmp";
    auto first = Designer(c.background);
    ASSERT_TRUE(first->SchemaToBitmap(schema_, direct));
    EXPECT_FALSE(first->isVisible()) << "the form is never shown";

    auto second = Designer(c.background);
    second->OpenSchema(schema_);
    second->CambiaOggetto(0);
    ASSERT_TRUE(second->Controller().IsFrameVisible());
    // Taken before the export, which closes the form. It gives a point where a handle would have
    // been painted.
    const QRect handle = second->Controller().HandleRect(0);
    const std::string selected = temp_.Path() + "Selected.bmp";
    ASSERT_TRUE(second->EsportaSchema(selected));
    EXPECT_TRUE(boxes.boxes.empty()) << "closing after an export asks nothing";

    const QImage image = LoadBmpFile(direct);
    ASSERT_EQ(image.size(), c.size);
    EXPECT_EQ(image, LoadBmpFile(selected)) << "the selection leaves no trace";
    EXPECT_EQ(image.pixelColor(50, 40), QColor(0, 255, 0)) << "inside the shape";
    // The outline's left edge is stored at x 20 and appears at 21, because the border takes the
    // first column of the page; y 31 is any point along that edge.
    EXPECT_EQ(image.pixelColor(21, 31), QColor(255, 0, 0)) << "on its outline, inside the page's border";
    EXPECT_EQ(image.pixelColor(150, 120), c.beside);
    // The handle's rectangle is in the objects' coordinates and the picture in the page's, hence
    // the added origin. The background colour there means that nothing was painted over it.
    EXPECT_EQ(image.pixelColor(TDesignerPage::kContentOrigin + handle.topLeft()), c.beside) << "no grab handle";
  }
  test::BoxRecorder errors;
  EXPECT_FALSE(Designer("")->SchemaToBitmap(schema_, temp_.Path() + "Missing/Drawing.bmp"));
  EXPECT_EQ(errors.boxes.size(), 1u) << "a file that cannot be written is reported";
}

// A layer is drawn by two different paths, the designer's page and the viewer's renderer. This
// test finds where the capture starts in the designer's picture and requires the pixels from there
// on to be the same.
TEST_F(CaptureLayer, ObjectsLieOverTheSameCapturePixelsInTheDesignerAndInTheViewer) {
  const std::string exported = temp_.Path() + "Drawing.bmp";
  ASSERT_TRUE(Designer(picture_)->SchemaToBitmap(schema_, exported));
  // Comparing two QImage values also compares their formats, so both pictures are brought to the
  // same one first.
  const QImage drawing = LoadBmpFile(exported).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(drawing.size(), QSize(202, 152)) << "the page is the capture and its border";
  // The yellow pixel occurs once in the capture and marks its top-left corner. The negative x
  // means not found yet; both loops test it, so the scan stops at the first match.
  QPoint origin(-1, -1);
  for (int y = 0; y < drawing.height() && origin.x() < 0; ++y)
    for (int x = 0; x < drawing.width() && origin.x() < 0; ++x)
      if (drawing.pixelColor(x, y) == QColor(255, 255, 0)) origin = QPoint(x, y);
  ASSERT_GE(origin.x(), 0) << "the capture's top-left pixel is in the drawing";

  TRawBMP background;
  background.LoadFromFile(picture_);
  const QImage viewer = RenderSchemaOverImage(schema_, &background)->MemoryImage().convertToFormat(QImage::Format_RGB32);
  // In the viewer there is no border, so the edge that lay at (21, 31) in the export is at (20,
  // 30) here, as stored.
  EXPECT_EQ(viewer.pixelColor(20, 30), QColor(255, 0, 0)) << "the stored place is the capture's pixel";
  EXPECT_EQ(drawing.copy(QRect(origin, capture_.size())), viewer)
      << "the designer draws the layer over the capture where the viewer does";

  // The mouse finds the shape over the same capture pixels.
  const auto designer = Designer(picture_);
  designer->OpenSchema(schema_);
  struct Case {
    QPoint capturePixel;
    bool hits;
  };
  // The box is 60 x 40 at (20, 20), so its pixels run to 20 + 60 - 1 = 79 and 20 + 40 - 1 = 59.
  // The first two points are its outermost corners, the last two lie one pixel to the left and one
  // above.
  for (const Case& c : {Case{{20, 20}, true}, Case{{79, 59}, true}, Case{{19, 20}, false}, Case{{20, 19}, false}}) {
    // Clears the selection left by loading or by the round before, so a current object after the
    // press can only come from that press.
    designer->SelectInBand({0, 0}, {1, 1});
    // Adding the origin turns a capture pixel into a page pixel. DragOnPage expects the objects'
    // coordinates, so the content origin is taken off again. Start and end are equal, which makes
    // it a click that moves nothing.
    DragOnPage(designer->Page(), origin + c.capturePixel - TDesignerPage::kContentOrigin,
               origin + c.capturePixel - TDesignerPage::kContentOrigin);
    EXPECT_EQ(designer->CurrentObject() != nullptr, c.hits) << c.capturePixel.x() << "," << c.capturePixel.y();
  }
}

TEST_F(CaptureLayer, TheGuideGridLiesBehindTheBackgroundAndTheObjects) {
  // Keeps at least five pixels away from the shape's outline, which leaves room for the border.
  // With lines every 20 pixels the grid would still cross this area if it were drawn on top.
  const QRect insideShape(25, 25, 50, 30);  // in the page's pixels, whatever its border
  for (const std::string& background : {picture_, std::string()}) {
    SCOPED_TRACE(background);
    const auto designer = Designer(background);
    designer->OpenSchema(schema_);
    // The two pictures differ only by the click on the grid button, so a difference between them
    // is the grid.
    const QImage without = designer->Page()->Render(true);
    designer->findChild<QToolButton*>("BtnGriglia")->click();
    const QImage with = designer->Page()->Render(true);
    EXPECT_EQ(with.copy(insideShape), without.copy(insideShape)) << "no grid over the object";
    if (background.empty()) {
      EXPECT_NE(with, without) << "the grid shows on the empty page";
    } else {
      // Starts one pixel inside the capture and ends at x 199 and y 149, still within it, so the
      // page's border and what lies beside it do not enter the comparison.
      const QRect insideCapture(2, 2, capture_.width() - 2, capture_.height() - 2);
      EXPECT_EQ(with.copy(insideCapture), without.copy(insideCapture)) << "no grid over the capture";
    }
  }
}

// Forma_1 as in kOneShapeLayer, then Forma_2, a blue box at (50, 30) that covers part of it, then
// two sections that cannot be read.
const std::string kTwoShapesAndTwoBrokenSections =
    std::string(kOneShapeLayer) +
    "[Forma_2]\r\nX=50\r\nY=30\r\nW=60\r\nH=40\r\nLabel=\r\nLabelVis=0\r\n"
    "Shape=0\r\nPenColor=16711680\r\nPenStyle=0\r\nSurfaceType=1\r\nPattern=1\r\nBackColor=16711680\r\n"
    "ForeColor=0\r\nKindOf=Forma\r\n[Rotta]\r\nX=dieci\r\nKindOf=Forma\r\n[Storta]\r\nW=largo\r\nKindOf=Linea\r\n";

// The designer on kTwoShapesAndTwoBrokenSections; the boxes it shows are taken.
class TwoShapesLayer : public GenericdesignerForm {
 protected:
  // Writes the file before opening it. The check is an EXPECT because a gtest ASSERT cannot be
  // used in a function that returns a value.
  TestDesigner* OpenLayer() {
    EXPECT_TRUE(WriteFileAtomically(schema_, kTwoShapesAndTwoBrokenSections));
    return Open(Components(), schema_);
  }

  const std::string schema_ = temp_.Path() + "Layer.scl";
  // Lives as long as the test, so the report about the broken sections is caught while the layer
  // opens and the count of boxes adds up over several openings.
  test::BoxRecorder boxes_;
};

// A section with a word where a number belongs is skipped and the others are still loaded. The two
// failures share one box, so a badly damaged file does not bring a row of them.
TEST_F(TwoShapesLayer, SectionsThatCannotBeReadAreReportedOnceByName) {
  EXPECT_EQ(OpenLayer()->Objects().size(), 2u);
  ASSERT_EQ(boxes_.boxes.size(), 1u) << "one report for the sections that could not be read";
  for (const char* section : {"[Rotta]", "[Storta]"}) EXPECT_NE(boxes_.boxes[0].text.find(section), std::string::npos) << section;
  EXPECT_EQ(boxes_.boxes[0].text.find("Forma_"), std::string::npos) << "only the failed sections are named";

  // The same path now holds a sound layer. The recorder still has the first box, so a count of 1
  // means that the second opening added none.
  ASSERT_TRUE(WriteFileAtomically(schema_, kOneShapeLayer));
  Open(Components(), schema_);
  EXPECT_EQ(boxes_.boxes.size(), 1u) << "a layer read whole reports nothing";
}

// Loading ends in the same state as a drop: current object, selection, frame, list row and number
// fields all follow the last object. The values are those of Forma_2 in the file.
TEST_F(TwoShapesLayer, OpeningALayerSelectsItsLastObject) {
  TestDesigner* designer = OpenLayer();
  ASSERT_EQ(designer->Objects().size(), 2u);
  TOggetto* last = designer->Objects().back().get();
  EXPECT_EQ(designer->CurrentObject(), last);
  EXPECT_EQ(designer->Controller().GetSelection(), std::vector<TOggetto*>{last});
  EXPECT_TRUE(designer->Controller().IsFrameVisible());
  EXPECT_EQ(designer->ObjectList()->currentRow(), 1);
  struct Field {
    const char* name;
    int value;
  };
  for (const Field& f : {Field{"EditSinistra", 50}, Field{"EditSopra", 30}, Field{"EditLarghezza", 60}, Field{"EditAltezza", 40}})
    EXPECT_EQ(designer->findChild<QSpinBox*>(f.name)->value(), f.value) << f.name;
}

// Drawing order is kept apart from the order of Objects. The buttons may change what is painted on
// top, what the mouse finds and the order in the file, but not the indices, tags or list rows that
// other commands use.
TEST_F(TwoShapesLayer, ZOrderCommandsChangeOnlyTheDrawingOrder) {
  TestDesigner* designer = OpenLayer();
  ASSERT_EQ(designer->Objects().size(), 2u);
  TOggetto* first = designer->Objects()[0].get();
  // The first box covers (20, 20) to (80, 60) and the second (50, 30) to (110, 70), so (65, 45)
  // lies in both and its colour tells which one is on top: green for Forma_1, blue for Forma_2.
  const auto drawnInBoth = [designer] { return designer->Page()->Render(false).pixelColor(65, 45); };
  const auto listAndTagsStay = [&](const char* after) {
    for (int i = 0; i < 2; ++i) {
      const std::string name = "Forma_" + std::to_string(i + 1);
      EXPECT_EQ(designer->Objects()[i]->GetName(), name) << after;
      EXPECT_EQ(designer->Objects()[i]->GetTag(), i) << after;
      EXPECT_EQ(designer->ObjectList()->item(i)->text().toStdString(), name) << after;
    }
    EXPECT_EQ(designer->CurrentObject(), first) << after;
  };
  // Saves and reads the file back, since the order of its sections is the only place where the
  // drawing order survives closing.
  const auto savedOrder = [&] {
    EXPECT_TRUE(designer->SaveSchema(schema_));
    std::vector<std::string> names;
    for (const auto& object : LoadSchemaLayer(schema_).Objects) names.push_back(object->GetName());
    return names;
  };
  EXPECT_EQ(drawnInBoth(), QColor(0, 0, 255)) << "the later object is drawn over the earlier";

  designer->CambiaOggetto(0);
  designer->findChild<QToolButton*>("BtnPrimoPiano")->click();
  listAndTagsStay("Primo piano");
  EXPECT_EQ(drawnInBoth(), QColor(0, 255, 0));
  // Forma_1 is still current from the command above. Clearing it first makes the press choose
  // between the two boxes.
  designer->SelectInBand({0, 0}, {1, 1});
  DragOnPage(designer->Page(), {65, 45}, {65, 45});
  EXPECT_EQ(designer->CurrentObject(), first) << "a press where both lie takes the one drawn on top";
  EXPECT_EQ(savedOrder(), (std::vector<std::string>{"Forma_2", "Forma_1"})) << "saved back to front";

  designer->findChild<QToolButton*>("BtnSecondoPiano")->click();
  listAndTagsStay("Secondo piano");
  EXPECT_EQ(drawnInBoth(), QColor(0, 0, 255));
  EXPECT_EQ(savedOrder(), (std::vector<std::string>{"Forma_1", "Forma_2"}));
}

// Text and picture objects both carry a text and a font: the panel shows both groups for
// them, and what is edited there reaches the object and its section of the layer.
TEST_F(GenericdesignerForm, TheTextAndFontGroupsEditTextAndPictureObjects) {
  const std::string schema = temp_.Path() + "Layer.scl";
  TestDesigner* designer = Open(Components(), schema);
  auto* fontGroup = designer->findChild<QGroupBox*>("GrpFont");
  auto* textGroup = designer->findChild<QGroupBox*>("GrpTesto");
  auto* size = designer->findChild<QComboBox*>("EditDimensioneFont");
  auto* face = designer->findChild<QComboBox*>("EditFont");
  ASSERT_TRUE(fontGroup && textGroup && size && face);
  designer->DropPaletteItem("Forma", "Rettangolo", {10, 10});
  // The designer is not shown in this test, so isVisible would be false for both groups.
  // isVisibleTo tells whether they would appear along with the form.
  EXPECT_FALSE(fontGroup->isVisibleTo(designer)) << "a shape has no font";
  EXPECT_FALSE(textGroup->isVisibleTo(designer)) << "nor a text";

  const struct {
    std::string kind, item, size, text;
  } cases[] = {{"Testo", "Testo", "20", "Riga di testo"}, {"Immagine", "Immagine", "14", "Didascalia"}};
  for (const auto& c : cases) {
    TOggetto* object = designer->DropPaletteItem(c.kind, c.item, {10, 100});
    ASSERT_TRUE(object && object->GetFont()) << c.kind;
    EXPECT_TRUE(fontGroup->isVisibleTo(designer)) << c.kind;
    EXPECT_TRUE(textGroup->isVisibleTo(designer)) << c.kind;
    // The fields must show the object's own font before anything is edited; otherwise changing one
    // of them would write stale values over the others.
    EXPECT_EQ(size->currentText().toInt(), object->GetFont()->font.pointSize()) << c.kind;
    EXPECT_EQ(face->currentText(), object->GetFont()->font.family()) << c.kind;

    // Kept to show that a new size alters the existing font and does not build a new one with a
    // default colour.
    const TColor colour = object->GetFont()->color;
    size->setCurrentText(QString::fromStdString(c.size));
    EXPECT_EQ(object->GetFont()->font.pointSize(), std::stoi(c.size)) << c.kind;
    EXPECT_EQ(object->GetFont()->color, colour) << c.kind << ": what the panel did not change stays";
    test::WhenModal([&](QWidget* dialog) {
      dialog->findChild<QPlainTextEdit*>("EditTesto")->setPlainText(QString::fromStdString(c.text));
      dialog->findChild<QPushButton*>("BtnConferma")->click();
    });
    designer->EditSelectedText();
    EXPECT_EQ(object->GetText().Texts(), std::vector<std::string>{c.text}) << c.kind;
    // The panel shows a copy of the text, which has to be refreshed after the dialog changed the
    // object.
    EXPECT_EQ(textGroup->findChild<QPlainTextEdit*>("EditTesto")->toPlainText().toStdString(), c.text) << c.kind;
  }
  // Going back to the shape has to hide the groups again, not just leave them hidden when nothing
  // was shown before.
  designer->CambiaOggetto(0);
  EXPECT_FALSE(fontGroup->isVisibleTo(designer));

  ASSERT_TRUE(designer->SaveSchema(schema));
  TestDesigner* reopened = Open(Components(), schema);
  ASSERT_EQ(reopened->Objects().size(), 3u);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Index 0 is the shape, so the objects of the table start at 1.
    const TOggetto& object = *reopened->Objects()[i + 1];
    EXPECT_EQ(object.KindOf(), cases[i].kind);
    ASSERT_NE(object.GetFont(), nullptr) << cases[i].kind;
    EXPECT_EQ(object.GetFont()->font.pointSize(), std::stoi(cases[i].size)) << cases[i].kind << " read back";
    EXPECT_EQ(object.GetText().Texts(), std::vector<std::string>{cases[i].text}) << cases[i].kind << " read back";
  }
}

}  // namespace
}  // namespace ravelo

namespace ravelo {
namespace {

// A known extension decides alone, whatever its case: "a.JPEG" with filter 3 is JPEG. With an
// unknown or absent one the filter's number decides: 1 is BMP, 2 is JPEG, 3 is PNG. So "a.gif"
// becomes PNG with filter 3 and None with 0, where neither gives an answer.
TEST(GenericdesignerExport, TheExtensionWinsOverTheFilter) {
  struct Case {
    const char* name;
    int filter;
    TExportFormat format;
  };
  for (const Case& c : {Case{"a.png", 1, TExportFormat::Png}, Case{"a.txt", 2, TExportFormat::Jpeg},
                        Case{"a", 1, TExportFormat::Bmp}, Case{"a.JPEG", 3, TExportFormat::Jpeg},
                        Case{"a.bmp", 3, TExportFormat::Bmp}, Case{"a.jpg", 1, TExportFormat::Jpeg},
                        Case{"a.gif", 3, TExportFormat::Png}, Case{"a.gif", 0, TExportFormat::None}}) {
    EXPECT_EQ(ChooseExportFormat(c.name, c.filter), c.format) << c.name << " " << c.filter;
  }
}

// A tick is a pixel position and a label, with -1 for a tick without one. Ticks lie 10 units
// apart, which is 5 pixels at scale 50 and 15 at 150. Scrolled by 95, the tick for 100 falls on
// pixel 5 with its label and the one for 110 on pixel 15. A position equal to the length is left
// out, and a scale of 0 gives no ticks.
TEST(GenericdesignerExport, RulerTicksFollowScaleAndScroll) {
  struct Case {
    int length, scale, offset;
    std::vector<TRulerTick> ticks;
  };
  for (const Case& c : {Case{25, 100, 0, {{0, 0}, {10, -1}, {20, -1}}}, Case{30, 50, 0, {{0, 0}, {5, -1}, {10, -1}, {15, -1}, {20, -1}, {25, -1}}},
                        Case{25, 100, 95, {{5, 100}, {15, -1}}}, Case{16, 150, 0, {{0, 0}, {15, -1}}},
                        Case{10, 0, 0, {}}}) {
    EXPECT_EQ(RulerTicks(c.length, c.scale, c.offset), c.ticks) << c.length << " " << c.scale << " " << c.offset;
  }
}

// There is one tick for each millimetre and a label on whole centimetres. At scale 100 a
// millimetre is 3.78 pixels and positions are cut down: tick 5 is 18.9, so 18. With offset 40 the
// first tick is millimetre 11, at 41.58 - 40, so 1; nine ticks later millimetre 20 is at 75.6 -
// 40, so 35, with label 2.
TEST(GenericdesignerExport, CentimetreRulersCountAtNinetySixDotsPerInch) {
  struct Case {
    int scale, offset;
    size_t tick;
    TRulerTick expected;
  };
  // 37.8 pixels a centimetre at scale 100; the PDF page's 75 gives the 28.35 of 72 points per inch.
  for (const Case& c : {Case{100, 0, 10, {37, 1}}, Case{100, 0, 5, {18, -1}}, Case{100, 0, 100, {378, 10}},
                        Case{75, 0, 10, {28, 1}}, Case{75, 0, 210, {595, 21}}, Case{150, 0, 20, {113, 2}},
                        Case{100, 40, 0, {1, -1}}, Case{100, 40, 9, {35, 2}}}) {
    // The length of 1000 leaves room for the farthest tick asked for, number 210 at pixel 595.
    const std::vector<TRulerTick> ticks = RulerTicks(1000, c.scale, c.offset, TRulerUnits::Centimetres);
    ASSERT_GT(ticks.size(), c.tick);
    EXPECT_EQ(ticks[c.tick], c.expected) << c.scale << " " << c.offset << " " << c.tick;
  }
  // At scale 75 the next millimetre would fall on 598, beyond the length of 596, so the label 21
  // is the last tick.
  EXPECT_EQ(RulerTicks(596, 75, 0, TRulerUnits::Centimetres).back(), (TRulerTick{595, 21})) << "A4 is 21 cm wide";
}

// Each line closes a cell of 20 pixels, so they lie at 19, 39 and so on, and 800 pixels hold 800 /
// 20 = 40 of them. A length of 19 has the pixels 0 to 18 and therefore no line.
TEST(GenericdesignerExport, GuideGridLinesEveryTwentyPixels) {
  const std::vector<int> across = GuideGridLines(800);
  ASSERT_EQ(across.size(), 40u);
  EXPECT_EQ(across.front(), 19);
  EXPECT_EQ(across.back(), 799);
  EXPECT_EQ(GuideGridLines(600).back(), 599);
  EXPECT_TRUE(GuideGridLines(19).empty());
}

}  // namespace
}  // namespace ravelo
