/*
 * Runs the schema designer window, where palette items are dropped on a page, moved, edited, saved
 * and exported. objects_ owns the objects in list order, with an object's tag equal to its row,
 * while drawOrder_ holds the same pointers from back to front for saving and stacking. current_ is
 * the object the property panel shows and controller_ keeps the selection; CambiaOggetto,
 * RaggruppaOggetto and ClearSelection bring these and the list into step. OpenSchema resets the
 * window and loads a file through ReadLayer and ShowLayer, and reject decides whether the schema
 * is saved before the window closes.
 */
#include "designer/Genericdesigner.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDrag>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>

#include "controls/ButtonEdit.h"
#include "controls/Colors.h"
#include "controls/Memo.h"
#include "designer/Componentfile.h"
#include "designer/Designerpage.h"
#include "designer/Designerruler.h"
#include "designer/ModificaTesto.h"
#include "designer/Oggettoforma.h"
#include "designer/Oggettofreccia.h"
#include "designer/Oggettoimmagine.h"
#include "designer/Oggettopannello.h"
#include "designer/Oggettotesto.h"
#include "designer/Oggettotestopdf.h"
#include "designer/Oggettovettoriale.h"
#include "designer/Reportfiles.h"
#include "designer/Schemarender.h"
#include "foundation/AtomicFile.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/StringList.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/SystemError.h"
#include "imaging/Bmpfile.h"
#include "imaging/Conversioni.h"
#include "imaging/Pictureformats.h"
#include "imaging/Rawbmp.h"
#include "ui/DialogFolders.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportlanguage.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

// The heights and icon sizes of the rows of the object list and the palette, as the designer's
// form lays them out; the shipped icons are drawn at these sizes.
constexpr int kObjectRowHeight = 23;
constexpr int kObjectIconSize = 18;
constexpr int kPaletteIconSize = 21;

}  // namespace

// The palette's list: dragging a row carries the object kind of its component file.
class TPaletteList : public QListWidget {
 public:
  // kindOf is asked when a drag starts, not when the list is filled, so a component file is read
  // for its kind at the moment its row is dragged.
  TPaletteList(std::function<std::string(const std::string& item)> kindOf, QWidget* parent)
      : QListWidget(parent), kindOf_(std::move(kindOf)) {
    setObjectName("ListaPalette");
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setAlternatingRowColors(true);
    setIconSize(QSize(kPaletteIconSize, kPaletteIconSize));
  }

 protected:
  // Replaces Qt's own row drag. The object kind goes into the mime type and the item name into its
  // data, which are the two strings DropPaletteItem needs to build the object.
  void startDrag(Qt::DropActions) override {
    const QListWidgetItem* row = currentItem();
    if (!row) return;
    const std::string item = row->text().toStdString();
    const std::string kind = kindOf_(item);
    // "(None)" is what the designer's callback gives for a component file without an Object entry;
    // such a row starts no drag.
    if (kind == "(None)") return;
    auto* data = new QMimeData;
    data->setData(PaletteMimeType(kind), QByteArray::fromStdString(item));
    data->setText(row->text());
    // Qt takes over the mime data through setMimeData and disposes of the drag object itself, so
    // neither is deleted here.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(row->icon().pixmap(kPaletteIconSize, kPaletteIconSize));
    drag->exec(Qt::CopyAction);
  }

 private:
  std::function<std::string(const std::string&)> kindOf_;
};

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The property panel's title while no object is selected, before translation.
QString PanelTitle() { return QStringLiteral(" Proprietà"); }

QRect Bounds(const TOggetto& object) { return {object.GetPosition(), object.GetSize()}; }

// Puts the newline in front of a line once there is text before it, so "a" and "b" become "a\nb"
// with no newline at the end.
std::string JoinLines(const TStringList& lines) {
  std::string text;
  for (const std::string& line : lines.Texts()) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// Cuts the four characters of ".cmp" before the name is processed further, so fileName must be at
// least that long. The names from ComponentFiles are, because its pattern ends in that extension.
std::string ItemName(const std::string& fileName) {
  return FileNameWithoutExt(fileName.substr(0, fileName.size() - 4));
}

// The paths of the component files of folder, by name.
std::vector<std::string> ComponentFiles(const std::string& folder) {
  // The pattern is appended as it is, so folder must end with a path separator.
  std::vector<std::string> names = ListFiles(folder + "*.cmp").Texts();
  // This order decides the order of the categories and of the palette rows, as both are built by
  // walking this list. The comparison is by character code, which puts "Z" before "a".
  std::sort(names.begin(), names.end());
  return names;
}

// The first icon of a palette picture, magenta transparent.
QIcon PaletteIcon(const std::string& path) {
  // A missing or unreadable picture gives an empty icon, and the palette row then shows its text
  // alone.
  QImage picture(Q(path));
  if (picture.isNull()) return {};
  // A picture narrower than the icon size is taken at its full width. The conversion gives the
  // image an alpha channel, without which the zero written below would come out black instead of
  // transparent.
  picture = picture.copy(0, 0, std::min(kPaletteIconSize, picture.width()), picture.height()).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if ((picture.pixel(x, y) & 0xFFFFFF) == 0xFF00FF) picture.setPixel(x, y, 0);
  return QIcon(QPixmap::fromImage(picture));
}

// The bar owns the button as its parent. The button is returned so that the caller can connect it,
// give it a menu or make it checkable.
QToolButton* ToolButton(QToolBar* bar, const char* name, const QString& caption, const QString& hint, const char* glyph) {
  auto* button = new QToolButton(bar);
  button->setObjectName(name);
  button->setText(caption);
  button->setToolTip(hint);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  SetButtonGlyph(button, glyph, 1);  // the shipped pictures hold one glyph each
  bar->addWidget(button);
  return button;
}

// The rows of the object list are kObjectRowHeight pixels high.
class TObjectRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Keeps the width Qt works out for the row and replaces the height alone.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kObjectRowHeight};
  }
};

// The range runs equally far to both sides of zero, since an object may lie left of or above the
// page origin. Fields for a size raise the minimum afterwards. The field has no parent until a
// layout takes it in.
QSpinBox* SpinEdit(const char* name) {
  auto* edit = new QSpinBox;
  edit->setObjectName(name);
  edit->setRange(-kMaxObjectCoordinate, kMaxObjectCoordinate);
  return edit;
}

}  // namespace

// Finds the number for the next caption of a kind: one more than the largest in use, without
// filling gaps. With the base "R" and the captions "R1", "R7" and "RX3", the first two count as 1
// and 7, the third has another prefix, and the result is 8. With no matching caption the result is
// 1.
int CalcolaRefIndex(const std::string& refBase, const std::vector<std::string>& captions) {
  int largest = 0;
  for (const std::string& caption : captions) {
    size_t digits = caption.size();
    while (digits > 0 && caption[digits - 1] >= '0' && caption[digits - 1] <= '9') --digits;
    // A caption counts when it ends in digits and the part before them is exactly refBase, upper
    // and lower case included. Comparing the lengths first keeps "RX3" from passing for the base
    // "R".
    if (digits == caption.size() || digits != refBase.size() || caption.compare(0, digits, refBase) != 0) continue;
    int number = 0;
    const auto [end, error] = std::from_chars(caption.data() + digits, caption.data() + caption.size(), number);
    // A run of digits too long for an int, as in "R99999999999", comes back as an error and is
    // passed over. INT_MAX is left out as well, because adding 1 to it below would overflow.
    if (error == std::errc() && number < INT_MAX) largest = std::max(largest, number);
  }
  return largest + 1;
}

// The corners may come in either order, as a band can be drawn in any direction. The comparisons
// are strict: an object at 10,10 of 20 by 20 ends at 30,30, so a band from 5,5 to 30,30 misses it
// and one to 31,31 takes it.
bool IsInsideBand(const QRect& object, QPoint corner1, QPoint corner2) {
  const int left = std::min(corner1.x(), corner2.x()), right = std::max(corner1.x(), corner2.x());
  const int top = std::min(corner1.y(), corner2.y()), bottom = std::max(corner1.y(), corner2.y());
  return object.x() > left && object.y() > top && object.x() + object.width() < right &&
         object.y() + object.height() < bottom;
}

// The check is made on what TemplateNameOf makes of the typed text, not on the text itself.
// Refusing separators, "." and ".." keeps the name a single file name that cannot point to another
// folder.
bool IsPlainTemplateName(const std::string& typed) {
  const std::string name = TemplateNameOf(typed);
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// Shows the message itself, so a caller that gets false has nothing more to report.
bool AcceptTemplateName(const std::string& name) {
  if (IsPlainTemplateName(name)) return true;
  ShowAppError(TranslateFormat("Messages.NomeModelloNonValido", "Il nome \"{0}\" non può essere usato.", {name}));
  return false;
}

// The extension typed by the user wins over the filter, which decides when the extension is none
// of the known ones. filterIndex counts from 1: bitmap, JPEG, PNG. "a.png" with filter 1 skips the
// first two tests and gives Png, while "a.txt" with filter 2 gives Jpeg. With an unknown extension
// and a filter outside 1 to 3 the result is None.
TExportFormat ChooseExportFormat(const std::string& fileName, int filterIndex) {
  const std::string e = UpperCase(ExtractFileExt(fileName));
  const bool jpg = e == ".JPG" || e == ".JPEG", png = e == ".PNG", bmp = e == ".BMP";
  if ((filterIndex == 1 && !jpg && !png) || bmp) return TExportFormat::Bmp;
  if ((filterIndex == 2 && !png && !bmp) || jpg) return TExportFormat::Jpeg;
  if ((filterIndex == 3 && !jpg && !bmp) || png) return TExportFormat::Png;
  return TExportFormat::None;
}

// Returns the value of the first Type line, whatever the case of the key and whichever section it
// stands in. A file that cannot be read, exceeds the size limit or has no such line gives an empty
// string.
std::string ReadComponentType(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes) || bytes.size() > static_cast<size_t>(TComponentFile::kMaxBytes)) return {};
  for (std::string line : SplitTextByString(bytes, "\n", false).Texts()) {
    // The text is split at "\n", so a file with Windows line ends leaves a "\r" on the line. It
    // has to go, or it would become part of the category name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t equals = line.find('=');
    // The value is all that follows the first equals sign, spaces included: "Type=Luci=A" gives
    // "Luci=A".
    if (equals != std::string::npos && SameText(line.substr(0, equals), "Type")) return line.substr(equals + 1);
  }
  return {};
}

// The categories come in the order in which the sorted component files first mention them, and the
// first one is what OpenSchema shows in the palette.
std::vector<std::string> ListCategories(const std::string& folder) {
  std::vector<std::string> categories;
  for (const std::string& path : ComponentFiles(folder)) {
    const std::string category = ReadComponentType(path);
    if (std::none_of(categories.begin(), categories.end(), [&](const std::string& c) { return SameText(c, category); }))
      categories.push_back(category);
  }
  return categories;
}

// Reads the component files again at each call, so the palette follows what the folder holds when
// a category is chosen.
std::vector<std::string> ListPaletteItems(const std::string& folder, const std::string& category) {
  std::vector<std::string> items;
  for (const std::string& path : ComponentFiles(folder))
    if (ReadComponentType(path) == category) items.push_back(ItemName(ExtractFileName(path)));
  return items;
}

// Maps the Object value of a component file to its class, by exact spelling. An unknown kind gives
// nullptr, which DropPaletteItem takes as nothing to add. Only the picture object receives
// askPicture; the others are built from the component file alone.
std::unique_ptr<TOggetto> CreateObjectFromComponent(const std::string& kind, const TComponentFile& component,
                                                    const std::function<std::string()>& askPicture) {
  if (kind == "Immagine") return std::make_unique<TOggettoImmagine>(component, askPicture);
  if (kind == "Forma") return std::make_unique<TOggettoForma>(component);
  if (kind == "Linea") return std::make_unique<TOggettoFreccia>(component);
  if (kind == "Testo") return std::make_unique<TOggettoTesto>(component, true);
  if (kind == "TestoPdf") return std::make_unique<TOggettoTestoPdf>(component, true);
  if (kind == "Vettoriale") return std::make_unique<TOggettoVettoriale>(component);
  if (kind == "Pannello") return std::make_unique<TOggettoPannello>(component);
  return nullptr;
}

// The controller has to exist before CreateControls, which hands it to the page and connects
// buttons to it.
TFormGenericDesigner::TFormGenericDesigner(QWidget* owner) : TModalForm(owner) {
  setObjectName("FormGenericDesigner");
  setWindowTitle("Designer");
  resize(848, 694);
  setWindowState(Qt::WindowMaximized);
  // Gives an empty string when the user cancels the dialog, which DropPaletteItem relies on to
  // drop the unfinished object.
  askPicture_ = [this] {
    return OpenFileName(TDialogPurpose::DesignerPictures, this, {}, QtFileFilter(Q(ImageFileFilter()))).toStdString();
  };
  // popupOggetto_ and page_ are not created yet; the lambda reads them when a menu is asked for,
  // by which time CreateControls has set them. The point counts from the page's content, so the
  // content origin is added before it is mapped to the screen.
  controller_ = std::make_unique<TModificatore>(baseSize_, [this](QPoint at) {
    popupOggetto_->popup(page_->mapToGlobal(TDesignerPage::kContentOrigin + at));
  });
  CreateControls();
  BindPlacement();
  // The filter sits on the application because key releases go to whichever widget has the focus.
  // eventFilter then picks out those that concern this window.
  qApp->installEventFilter(this);
}

// The controller's selection points to objects owned by objects_. It is emptied here while they
// still exist, since the members are destroyed after this body has run.
TFormGenericDesigner::~TFormGenericDesigner() {
  qApp->removeEventFilter(this);
  controller_->Clear();
}

QListWidget* TFormGenericDesigner::PaletteList() const { return listaPalette_; }

std::string TFormGenericDesigner::GetComponentsFolder() const { return GetAppSubFolder("Components"); }

// Written as "caption|patterns"; the callers pass it through QtFileFilter to get the form Qt's
// dialogs expect.
std::string TFormGenericDesigner::SchemaFilter() const {
  return Translate("Messages.FileSchema", "Schema") + " (*.scl;*.scm)|*.SCL;*.SCM";
}

// Builds the parts in order of need: the page first, as the toolbar buttons connect to it, then
// the columns, the toolbars and the object menu. Lambdas made earlier that open popupOggetto_ read
// the member when they run, so it may be created last.
void TFormGenericDesigner::CreateControls() {
  auto* menuBar = new QMenuBar(this);
  QMenu* file = menuBar->addMenu(QStringLiteral("File"));
  file->setObjectName("MenuFile");
  file->addAction(QStringLiteral("&Nuovo"), this, &TFormGenericDesigner::ConfirmNew)->setObjectName("PopNuovo");
  MenuSalva = file->addMenu(QStringLiteral("&Salva"));
  MenuSalva->setObjectName("MenuItemSalva");
  MenuSalva->addAction(QStringLiteral("Salva con nome"), this, &TFormGenericDesigner::SaveClicked)
      ->setObjectName("MenuItemSalvaConNome");
  file->addAction(QStringLiteral("&Esci"), this, &QWidget::close)->setObjectName("Esci1");

  auto* centre = new QWidget;
  auto* centreLayout = new QVBoxLayout(centre);
  centreLayout->setContentsMargins(0, 0, 0, 0);
  auto* titleBar = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral(" Schema"));
  title->setObjectName("TtlSchema");
  btnModifica_ = new QToolButton;
  btnModifica_->setObjectName("BtnModifica");
  btnModifica_->setText(QStringLiteral("Modifica"));
  btnModifica_->setToolTip(QStringLiteral("Consente di modificare gli oggetti della pagina"));
  btnModifica_->setCheckable(true);
  btnModifica_->setAutoRaise(true);
  titleBar->addWidget(title, 1);
  titleBar->addWidget(btnModifica_);
  centreLayout->addLayout(titleBar);
  page_ = new TDesignerPage(drawOrder_, *controller_, nullptr);
  page_->setFixedSize(baseSize_);
  // The page accepts input while this button is down. EnableDrawing reads the same button when it
  // gives the page back after a dialog.
  connect(btnModifica_, &QToolButton::toggled, page_, &QWidget::setEnabled);
  btnModifica_->setChecked(true);
  scroller_ = new QScrollArea;
  scroller_->setObjectName("ScrollerDisegno");
  // The scroll area takes ownership of the page, which was made without a parent.
  scroller_->setWidget(page_);
  rulerTop_ = new TDesignerRuler(Qt::Horizontal, nullptr);
  rulerTop_->setObjectName("RulerTop");
  rulerLeft_ = new TDesignerRuler(Qt::Vertical, nullptr);
  rulerLeft_->setObjectName("RulerLeft");
  // The rulers stand outside the scroll area and would stay still while the page moves, so the
  // scroll bars pass them their position.
  connect(scroller_->horizontalScrollBar(), &QScrollBar::valueChanged, rulerTop_, &TDesignerRuler::SetOffset);
  connect(scroller_->verticalScrollBar(), &QScrollBar::valueChanged, rulerLeft_, &TDesignerRuler::SetOffset);
  rulerCorner_ = new QLabel;
  rulerCorner_->setObjectName("RulerCorner");
  rulerCorner_->setFixedSize(kRulerThickness, kRulerThickness);
  auto* rulers = new QGridLayout;
  rulers->setSpacing(0);
  rulers->addWidget(rulerCorner_, 0, 0);
  rulers->addWidget(rulerTop_, 0, 1);
  rulers->addWidget(rulerLeft_, 1, 0);
  rulers->addWidget(scroller_, 1, 1);
  centreLayout->addLayout(rulers, 1);
  connect(page_, &TDesignerPage::PaletteDropped, this, [this](const QString& kind, const QString& item, QPoint at) {
    DropPaletteItem(kind.toStdString(), item.toStdString(), at);
  });
  // With Ctrl held the pressed object joins the selection; otherwise it becomes the whole
  // selection.
  connect(page_, &TDesignerPage::ObjectPressed, this, [this](int index, Qt::MouseButton, Qt::KeyboardModifiers keys) {
    if (keys & Qt::ControlModifier)
      RaggruppaOggetto(index);
    else
      CambiaOggetto(index);
  });
  connect(page_, &TDesignerPage::ObjectDoubleClicked, this, [this](int index) {
    if (index >= static_cast<int>(objects_.size()) || !objects_[index]->EditOnDoubleClick()) return;
    // EditSelectedText works on current_, so the object has to be selected before the editor
    // opens.
    CambiaOggetto(index);
    EditSelectedText();
  });
  connect(page_, &TDesignerPage::BandFinished, this, &TFormGenericDesigner::SelectInBand);
  connect(page_, &TDesignerPage::SelectionChanged, this, &TFormGenericDesigner::SelectionMoved);

  auto* splitter = new QSplitter;
  splitter->addWidget(CreateLeftColumn());
  splitter->addWidget(centre);
  splitter->addWidget(CreateRightColumn());
  // Column 1 is the middle one: extra width goes to the page and not to the side columns.
  splitter->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setMenuBar(menuBar);
  // Has to run before the next line, because it creates BarraStrumenti. It also adds the
  // transformation bar to the layout of centre, below the page.
  CreateToolBars(centre);
  layout->addWidget(BarraStrumenti);
  layout->addWidget(splitter, 1);
  CreateObjectMenu();
}

// Builds the object list above and the palette below. The palette stays empty until FillPalette is
// called for a category.
QWidget* TFormGenericDesigner::CreateLeftColumn() {
  auto* column = new QWidget;
  column->setObjectName("PannelloSinistro");
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* listTitle = new QLabel(QStringLiteral(" Oggetti nello schema"));
  listTitle->setObjectName("TtlOggettiPresenti");
  layout->addWidget(listTitle);
  elencoOggetti_ = new QListWidget;
  elencoOggetti_->setObjectName("ElencoOggetti");
  elencoOggetti_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  elencoOggetti_->setAlternatingRowColors(true);
  elencoOggetti_->setIconSize(QSize(kObjectIconSize, kObjectIconSize));
  elencoOggetti_->setItemDelegate(new TObjectRowDelegate(elencoOggetti_));
  // The order matters: ElencoOggettiGetImageIndex gives 0 for a visible object and 1 for a hidden
  // one, and RefreshListIcon uses that as the index here.
  iconeElencoOggetti_ = {QIcon(GetGlyphBitmap("IcoOggettoVisibile", true)), QIcon(GetGlyphBitmap("IcoOggettoNascosto", true))};
  elencoOggetti_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(elencoOggetti_, &QListWidget::itemClicked, this, &TFormGenericDesigner::ListClicked);
  connect(elencoOggetti_, &QWidget::customContextMenuRequested, this,
          [this](QPoint at) { popupOggetto_->popup(elencoOggetti_->mapToGlobal(at)); });
  layout->addWidget(elencoOggetti_, 1);
  auto* paletteTitle = new QLabel(QStringLiteral(" Oggetti disponibili"));
  paletteTitle->setObjectName("TtlOggettoSelezionabili");
  layout->addWidget(paletteTitle);
  auto* header = new QHBoxLayout;
  pnlOggettiScelti_ = new QLabel(QStringLiteral(" Nessuna categoria"));
  pnlOggettiScelti_->setObjectName("PnlOggettiScelti");
  btnCategoria_ = new QToolButton;
  btnCategoria_->setObjectName("BtnCategoria");
  btnCategoria_->setAutoRaise(true);
  btnCategoria_->setPopupMode(QToolButton::InstantPopup);
  popupCategoria_ = new QMenu(btnCategoria_);
  popupCategoria_->setObjectName("PopupCategoria");
  btnCategoria_->setMenu(popupCategoria_);
  header->addWidget(pnlOggettiScelti_, 1);
  header->addWidget(btnCategoria_);
  layout->addLayout(header);
  listaPalette_ = new TPaletteList(
      [this](const std::string& item) {
        // Remembers which item is being dragged, as DropPaletteItem does for the item dropped.
        paletteItem_ = item;
        // Reads the kind from the component file. The fallback "(None)" must match the word
        // TPaletteList::startDrag tests for.
        return TComponentFile(GetComponentsFolder() + item + ".cmp").Read("Object", "(None)");
      },
      column);
  layout->addWidget(listaPalette_, 1);
  return column;
}

// Builds the property panel. Its fields report changes to ApplyPropertyPanel and are filled by
// LoadPropertyPanel, which raises filling_ so that filling them does not count as an edit.
QWidget* TFormGenericDesigner::CreateRightColumn() {
  auto* column = new QWidget;
  column->setObjectName("PannelloDestro");
  auto* layout = new QVBoxLayout(column);
  // This is the untranslated title; showEvent replaces it with the translated one.
  panelTitle_ = PanelTitle();
  titoloProprieta_ = new QLabel(panelTitle_);
  titoloProprieta_->setObjectName("TitoloProprieta");
  layout->addWidget(titoloProprieta_);
  editSinistra_ = SpinEdit("EditSinistra");
  editSopra_ = SpinEdit("EditSopra");
  editLarghezza_ = SpinEdit("EditLarghezza");
  editAltezza_ = SpinEdit("EditAltezza");
  // An object keeps a size to show and grab: a width or height below 1 is refused.
  for (QSpinBox* size : {editLarghezza_, editAltezza_}) size->setMinimum(1);
  // Makes a titled box with two labelled fields. The box becomes the parent of both fields, and
  // LoadPropertyPanel depends on that when it enables or disables them through parentWidget().
  const auto group = [&](const char* name, const QString& caption, QSpinBox* a, const QString& aText, QSpinBox* b,
                         const QString& bText) {
    auto* box = new QGroupBox(caption);
    box->setObjectName(name);
    auto* grid = new QHBoxLayout(box);
    for (auto [edit, text] : {std::pair{a, aText}, std::pair{b, bText}}) {
      auto* caption = new QLabel(text);
      // The label is named after its field by replacing the first four letters: "EditSinistra"
      // gives "LblSinistra".
      caption->setObjectName("Lbl" + edit->objectName().mid(4));
      grid->addWidget(caption);
      grid->addWidget(edit);
    }
    layout->addWidget(box);
  };
  group("GrpPosizione", QStringLiteral("Posizione"), editSinistra_, QStringLiteral("Sinistra"), editSopra_,
        QStringLiteral("Sopra"));
  group("GrpDimensioni", QStringLiteral("Dimensioni"), editLarghezza_, QStringLiteral("Larghezza"), editAltezza_,
        QStringLiteral("Altezza"));
  for (QSpinBox* edit : {editSinistra_, editSopra_, editLarghezza_, editAltezza_})
    connect(edit, &QSpinBox::valueChanged, this, &TFormGenericDesigner::ApplyPropertyPanel);
  grpTesto_ = new QGroupBox(QStringLiteral("Testo"));
  grpTesto_->setObjectName("GrpTesto");
  auto* text = new QVBoxLayout(grpTesto_);
  editTesto_ = new TMemo;
  editTesto_->setObjectName("EditTesto");
  // The memo just displays the text. Changes go through EditSelectedText, which also brings back
  // the font and alignment.
  editTesto_->setReadOnly(true);
  auto* edit = new QPushButton(QStringLiteral("Modifica..."));
  edit->setObjectName("BtnModificaTesto");
  // Enter in a field of the panel applies the field; it presses no button.
  edit->setAutoDefault(false);
  connect(edit, &QPushButton::clicked, this, &TFormGenericDesigner::EditSelectedText);
  text->addWidget(editTesto_);
  text->addWidget(edit);
  grpTesto_->hide();
  layout->addWidget(grpTesto_);
  layout->addWidget(CreateFontGroup());
  layout->addStretch(1);
  return column;
}

// Builds the font fields, hidden until LoadPropertyPanel meets an object with a font. The face
// list is left empty here and filled by ShowFontNames.
QGroupBox* TFormGenericDesigner::CreateFontGroup() {
  grpFont_ = new QGroupBox(QStringLiteral("Font"));
  grpFont_->setObjectName("GrpFont");
  auto* rows = new QVBoxLayout(grpFont_);
  editFont_ = new QComboBox;
  editFont_->setObjectName("EditFont");
  editDimensioneFont_ = new QComboBox;
  editDimensioneFont_->setObjectName("EditDimensioneFont");
  editDimensioneFont_->setEditable(true);
  // The box is editable, so a size outside the list can be typed. The validator still lets the
  // field be empty while typing, which is why ApplyPropertyPanel checks for a size above 0.
  editDimensioneFont_->setValidator(new QIntValidator(1, 999, editDimensioneFont_));
  for (int size : {8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 28, 32, 38, 44, 50, 56, 64, 72, 80, 90, 100})
    editDimensioneFont_->addItem(QString::number(size));
  editColoreFont_ = new QPushButton;
  editColoreFont_->setObjectName("EditColoreFont");
  editColoreFont_->setAutoDefault(false);
  editColoreFont_->setFixedWidth(32);
  auto* sizeAndColour = new QHBoxLayout;
  sizeAndColour->addWidget(editDimensioneFont_, 1);
  sizeAndColour->addWidget(editColoreFont_);
  rows->addWidget(editFont_);
  rows->addLayout(sizeAndColour);
  // Connected after the sizes have been added, since the first addItem changes the current entry
  // and would already report an edit.
  connect(editFont_, &QComboBox::currentIndexChanged, this, &TFormGenericDesigner::ApplyPropertyPanel);
  connect(editDimensioneFont_, &QComboBox::currentTextChanged, this, &TFormGenericDesigner::ApplyPropertyPanel);
  connect(editColoreFont_, &QPushButton::clicked, this, [this] {
    const QColor colour = QColorDialog::getColor(ToQColor(fontColour_), this);
    // A cancelled colour dialog returns an invalid colour, and the font then keeps the one it has.
    if (!colour.isValid()) return;
    // Comes before ApplyPropertyPanel because that method takes the colour from fontColour_, which
    // is set here.
    ShowFontColour(FromQColor(colour));
    ApplyPropertyPanel();
  });
  grpFont_->hide();
  return grpFont_;
}

// The button serves as the colour sample, while fontColour_ is the value that ApplyPropertyPanel
// writes to the object.
void TFormGenericDesigner::ShowFontColour(TColor colour) {
  fontColour_ = colour;
  editColoreFont_->setStyleSheet(QStringLiteral("background-color: %1").arg(ToQColor(colour).name()));
}

// Builds two bars: the main one, which CreateControls places at the top of the window, and the
// transformation bar, which goes into the layout of centre. page_ must exist already, as the grid
// button connects to it.
void TFormGenericDesigner::CreateToolBars(QWidget* centre) {
  BarraStrumenti = new QToolBar;
  BarraStrumenti->setObjectName("BarraStrumenti");
  connect(ToolButton(BarraStrumenti, "BtnCaricaSchema", QStringLiteral("Carica"),
                     QStringLiteral("Carica uno schema precedentemente salvato"), "IcoCarica"),
          &QToolButton::clicked, this, &TFormGenericDesigner::LoadClicked);
  QToolButton* save = ToolButton(BarraStrumenti, "BtnSalvaSchema", QStringLiteral("Salva"),
                                 QStringLiteral("Salva lo schema corrente come file o modello"), "IcoSalva");
  connect(save, &QToolButton::clicked, this, [this] { BtnSalvaSchemaClick(); });
  PopupSalva = new QMenu(this);
  PopupSalva->setObjectName("PopupSalva");
  PopupSalva->addAction(QStringLiteral("Salva con nome"), this, &TFormGenericDesigner::SaveClicked)->setObjectName("PopSalva");
  save->setMenu(PopupSalva);
  // A click on the button saves at once, and its arrow opens the menu.
  save->setPopupMode(QToolButton::MenuButtonPopup);
  btnGriglia_ = ToolButton(BarraStrumenti, "BtnGriglia", QStringLiteral("Griglia"),
                           QStringLiteral("Visualizza la griglia guida"), "IcoGrid");
  btnGriglia_->setCheckable(true);
  connect(btnGriglia_, &QToolButton::toggled, page_, &TDesignerPage::SetGridVisible);
  btnSeguiGriglia_ = ToolButton(BarraStrumenti, "BtnSeguiGriglia", QStringLiteral("Segui griglia"),
                                QStringLiteral("Stabilisce se gli oggetti debbano seguire la griglia"), "IcoFixGrid");
  btnSeguiGriglia_->setCheckable(true);
  // A step of 1 lets objects stop at any pixel, so switching the grid off needs no separate mode
  // in the controller.
  connect(btnSeguiGriglia_, &QToolButton::toggled, this, [this](bool on) {
    controller_->SetGridStep(on ? ProgramSettings.GrigliaX : 1, on ? ProgramSettings.GrigliaY : 1);
  });
  btnAutoRefresh_ = ToolButton(BarraStrumenti, "BtnAutoRefresh", QStringLiteral("Trascinamento"),
                               QStringLiteral("Indica se gli oggetti sono visibili durante il trascinamento"),
                               "IcoShowDrag");
  btnAutoRefresh_->setCheckable(true);
  btnAutoRefresh_->setChecked(true);
  connect(btnAutoRefresh_, &QToolButton::toggled, this, [this](bool on) { controller_->SetLiveDrag(on); });
  connect(ToolButton(BarraStrumenti, "BtnEsportaImmagine", QStringLiteral("Esporta"),
                     QStringLiteral("Salva come immagine bitmap"), "BtnExportImage"),
          &QToolButton::clicked, this, &TFormGenericDesigner::ExportClicked);

  auto* transforms = new QToolBar(centre);
  transforms->setObjectName("BarraTrasformazioni");
  // Wraps a change to one object in OnCurrent, so that it does nothing without a current object
  // and refreshes the panel and the frame afterwards.
  const auto command = [&](const char* name, const char* caption, const char* hint, const char* glyph,
                           std::function<void(TOggetto&)> act) {
    connect(ToolButton(transforms, name, QString::fromUtf8(caption), QString::fromUtf8(hint), glyph), &QToolButton::clicked, this,
            [this, act] { OnCurrent(act); });
  };
  connect(ToolButton(transforms, "BtnPrimoPiano", QStringLiteral("Primo piano"), QStringLiteral("Porta l'oggetto selezionato in primo piano"),
                     "IcoBringToFront"),
          &QToolButton::clicked, this, [this] { MoveToZ(true); });
  connect(ToolButton(transforms, "BtnSecondoPiano", QStringLiteral("Secondo piano"), QStringLiteral("Porta l'oggetto selezionato in secondo piano"),
                     "IcoSendToBack"),
          &QToolButton::clicked, this, [this] { MoveToZ(false); });
  command("BtnRotate90R", "+90°", "Rotazione oraria di 90°", "IcoRotateRight", [](TOggetto& o) { o.Rotate(90); });
  command("BtnRotate180", "180°", "Rotazione oraria di 180°", "IcoRotatePlain", [](TOggetto& o) { o.Rotate(180); });
  // Angles are given clockwise, so a quarter turn to the left is written as 270.
  command("BtnRotate90L", "-90°", "Rotazione antioraria di 90°", "IcoRotateLeft", [](TOggetto& o) { o.Rotate(270); });
  command("BtnFlipH", "Specchia O", "Specchia orizzontalmente l'oggetto selezionato", "IcoFlipH",
          [](TOggetto& o) { o.FlipHorizontal(); });
  command("BtnFlipV", "Specchia V", "Specchia verticalmente l'oggetto selezionato", "IcoFlipV", [](TOggetto& o) { o.FlipVertical(); });
  centre->layout()->addWidget(transforms);
}

// Builds the menu that opens on the page and on the object list. Entries that need a certain
// number of selected objects are enabled or disabled each time the menu is about to show.
void TFormGenericDesigner::CreateObjectMenu() {
  popupOggetto_ = new QMenu(this);
  popupOggetto_->setObjectName("PopupOggetto");
  // The menu owns the action it returns. The caller uses it to tie the enabled state to the
  // selection.
  const auto item = [this](QMenu* menu, const char* name, const char* caption, std::function<void()> act) {
    QAction* action = menu->addAction(QString::fromUtf8(caption), this, std::move(act));
    action->setObjectName(name);
    return action;
  };
  item(popupOggetto_, "PopupElimina", "Elimina", [this] { EliminaSelezionato(); });
  popupOggetto_->addSeparator();
  QMenu* label = popupOggetto_->addMenu(QStringLiteral("Etichetta"));
  label->setObjectName("PopupEtichetta");
  struct TLabelItem {
    const char* name;
    const char* caption;
    int position;
  };
  for (const auto& [name, caption, position] : {TLabelItem{"PopupEtSinistra", "Sinistra", lpLeft}, TLabelItem{"PopupEtDestra", "Destra", lpRight},
                                                TLabelItem{"PopupEtSotto", "Sotto", lpBelow}, TLabelItem{"PopupEtSopra", "Sopra", lpAbove}})
    item(label, name, caption, [this, p = position] { OnCurrent([p](TOggetto& o) { o.SetLabelPosition(p); }); });
  item(label, "PopupEtNascondi", "Mostra/Nascondi",
       [this] { OnCurrent([](TOggetto& o) { o.SetLabelVisible(!o.IsLabelVisible()); }); });
  item(popupOggetto_, "PopupNascondi", "Mostra/Nascondi", [this] { ShowOrHideCurrent(); });
  item(popupOggetto_, "PopupPrimoPiano", "Porta in primo piano", [this] { MoveToZ(true); });
  item(popupOggetto_, "PopupSecondoPiano", "Porta in secondo piano", [this] { MoveToZ(false); });
  popupOggetto_->addSeparator();
  QAction* connectTwo = item(popupOggetto_, "PopupConnetti", "Connetti", [this] { ConnettiOggetti(); });
  // A connection joins exactly two objects. ConnettiOggetti tests the same condition again, so it
  // does not depend on this state of the menu.
  connect(popupOggetto_, &QMenu::aboutToShow, connectTwo,
          [this, connectTwo] { connectTwo->setEnabled(controller_->GetSelection().size() == 2); });
  QMenu* align = popupOggetto_->addMenu(QStringLiteral("Allinea"));
  align->setObjectName("PopupAllinea");
  struct TAlignItem {
    const char* name;
    const char* caption;
    int mode;
  };
  // The entry without a name stands for the separator between aligning at an edge and centring.
  for (const auto& [name, caption, mode] :
       {TAlignItem{"PopAllineaSinistra", "Allinea a sinistra", amLeft}, TAlignItem{"PopAllineaDestra", "Allinea a destra", amRight},
        TAlignItem{"PopAllineaAlto", "Allinea in alto", amTop}, TAlignItem{"PopAllineaBasso", "Allinea in basso", amBottom},
        TAlignItem{nullptr, nullptr, 0}, TAlignItem{"PopCentraOrz", "Centra orizzontalmente", amCentreHorizontally},
        TAlignItem{"PopCentraVert", "Centra verticalmente", amCentreVertically}}) {
    if (!name) {
      align->addSeparator();
      continue;
    }
    QAction* action = item(align, name, caption, [this, m = mode] {
      controller_->Align(m);
      // Align moves objects without going through the panel, so the position fields have to be
      // read again.
      SelectionMoved();
    });
    // Aligning at an edge needs a second object to align with, while centring also works for one.
    // The test relies on the edge modes having lower values than amCentreHorizontally.
    if (mode < amCentreHorizontally)
      connect(popupOggetto_, &QMenu::aboutToShow, action, [this, action] { action->setEnabled(controller_->GetSelection().size() > 1); });
  }
}

// Reads the categories from the component files and makes a menu entry for each. OpenSchema calls
// it while categories_ is empty, so a category found once stays in the menu while the window
// exists.
void TFormGenericDesigner::BuildCategoryMenu() {
  popupCategoria_->clear();
  categories_ = ListCategories(GetComponentsFolder());
  for (size_t i = 0; i < categories_.size(); ++i) {
    const std::string& category = categories_[i];
    QAction* item = popupCategoria_->addAction(Q(Translate("Pop.Type." + category, "Pop.Type." + category)));
    item->setObjectName(Q("PopType_" + category));
    // The lambda holds its own copy of the name. The loop's reference points into categories_,
    // whose strings are replaced when the menu is built again.
    connect(item, &QAction::triggered, this, [this, category] { FillPalette(category); });
  }
}

// Before a category has been shown the label keeps its "no category" text. A category without a
// translation appears under the name in its component file.
void TFormGenericDesigner::ShowCategoryHeader() {
  if (shownCategory_) pnlOggettiScelti_->setText(Q(Translate("Pop.Type." + *shownCategory_, *shownCategory_)));
}

// Shows the items of one category, each with the ".bmp" that lies beside its ".cmp" under the same
// name. A new row enters the list through its constructor, and the list owns it.
void TFormGenericDesigner::FillPalette(const std::string& category) {
  shownCategory_ = category;
  ShowCategoryHeader();
  listaPalette_->clear();
  const std::string folder = GetComponentsFolder();
  for (const std::string& item : ListPaletteItems(folder, category))
    new QListWidgetItem(PaletteIcon(folder + item + ".bmp"), Q(item), listaPalette_);
}

// Opens the schema before the window is shown. The result stays Rejected until the closing
// callback stores the real answer.
int TFormGenericDesigner::ShowDesigner(const std::string& path) {
  OpenSchema(path);
  int result = QDialog::Rejected;
  ShowModalThen([&result](int answer) { result = answer; });
  return result;
}

// Puts the window back to its starting state and then loads path. It can be called again on the
// same window: the fonts and categories are read the first time, while the settings, zoom and page
// are reset at each call.
void TFormGenericDesigner::OpenSchema(const std::string& path) {
  openedFile_ = path;
  ClearSelection();
  btnSeguiGriglia_->setChecked(ProgramSettings.SeguiGriglia);
  // Set directly as well, because setChecked sends no signal when the button already has that
  // state. A grid size changed in the settings since the last opening would otherwise be missed.
  controller_->SetGridStep(btnSeguiGriglia_->isChecked() ? ProgramSettings.GrigliaX : 1,
                           btnSeguiGriglia_->isChecked() ? ProgramSettings.GrigliaY : 1);
  scala_ = kDefaultScala;
  btnModifica_->setChecked(true);
  // Starts with the fonts of the system. LoadPropertyPanel later swaps in the list of the selected
  // object when that differs.
  if (editFont_->count() == 0) {
    std::vector<std::string> families;
    for (const QString& family : QFontDatabase::families()) families.push_back(family.toStdString());
    ShowFontNames(families);
  }
  if (categories_.empty()) BuildCategoryMenu();
  if (!categories_.empty()) FillPalette(categories_.front());
  // Comes before the loading because ShowLayer adds to the objects already there. It also reads
  // the background, which can change the base size, so ApplyScale has to follow.
  PulisciSchema();
  ApplyScale();
  // A path with no file behind it leaves the page empty, yet openedFile_ keeps it, so the file is
  // created there if the schema is saved on closing.
  if (!openedFile_.empty() && FileExists(openedFile_)) LoadSchema(openedFile_);
  UpdateCaption();
}

// The title may show an object's name, so the plain title is put back before the form is
// translated. The translated text is then kept in panelTitle_, and the three calls after it
// restore the texts that depend on the category, the selection and the file.
void TFormGenericDesigner::showEvent(QShowEvent* event) {
  titoloProprieta_->setText(PanelTitle());
  TranslateForm(this, ProgramSettings.Lingua);
  panelTitle_ = titoloProprieta_->text();
  ShowCategoryHeader();
  ShowPropertyTitle();
  UpdateCaption();
  TModalForm::showEvent(event);
}

// With a file named "C:/casa.scl" the title is the designer's caption followed by " - casa.scl";
// without a file it is the caption alone.
void TFormGenericDesigner::UpdateCaption() {
  setWindowTitle(Q(openedFile_.empty() ? GetDesignerCaption()
                                       : GetDesignerCaption() + " - " + ExtractFileName(openedFile_)));
}

// baseSize_ is the page size without zoom, from which ApplyScale works out the real one. Page and
// controller must be given the same size.
void TFormGenericDesigner::SetBaseSize(int w, int h) {
  baseSize_ = QSize(w, h);
  page_->setFixedSize(baseSize_);
  controller_->SetPageSize(baseSize_);
}

// A background that cannot be read is written to the log and treated like a missing one, so the
// designer opens without it. The null picture passed to the page also removes the background of an
// earlier schema.
void TFormGenericDesigner::LoadBackground() {
  const std::string path = GetBackgroundPath();
  QImage picture;
  if (!path.empty() && FileExists(path)) {
    try {
      TRawBMP bitmap;
      bitmap.LoadFromFile(path);
      picture = bitmap.MemoryImage().convertToFormat(QImage::Format_RGB32);
    } catch (const std::exception&) {
      LogCurrentException("Reading the background " + path);
    }
  }
  page_->SetBackground(picture);
  // The page is two pixels larger than the picture in each direction: 400 by 300 gives 402 by 302.
  // Without a picture the base size stays as it was.
  if (!picture.isNull()) SetBaseSize(picture.width() + 2, picture.height() + 2);
}

// scala_ counts in tenths, so 10 is full size. With scala_ at 15 and a base of 400 by 300 the page
// becomes 600 by 450; fractions of a pixel are cut off. It starts from baseSize_ each time, so
// repeated calls do not add up.
void TFormGenericDesigner::ApplyScale() {
  const QSize size(static_cast<int>(scala_ * 0.1 * baseSize_.width()), static_cast<int>(scala_ * 0.1 * baseSize_.height()));
  page_->setFixedSize(size);
  controller_->SetPageSize(size);
  for (TDesignerRuler* ruler : {rulerTop_, rulerLeft_}) ruler->SetScale(static_cast<int>(GetRulerBase() * (scala_ * 0.1)));
}

// ApplyScale gives both rulers the same scale, so the top one can answer for both.
int TFormGenericDesigner::RulerScale() const { return rulerTop_->Scale(); }

void TFormGenericDesigner::SetRulerUnits(TRulerUnits units, const QString& hint) {
  for (TDesignerRuler* ruler : {rulerTop_, rulerLeft_}) ruler->SetUnits(units);
  rulerCorner_->setToolTip(hint);
}

std::vector<std::string> TFormGenericDesigner::Captions() const {
  std::vector<std::string> captions;
  for (const auto& object : objects_) captions.push_back(object->GetLabelCaption());
  return captions;
}

// The place where an object enters the designer. Its tag is the row it is about to get, and list,
// drawing order and objects_ grow by one together. At the end of drawOrder_ it lies in front of
// the others.
void TFormGenericDesigner::AddObject(std::unique_ptr<TOggetto> object) {
  object->SetTag(static_cast<int>(objects_.size()));
  new QListWidgetItem(Q(object->GetName()), elencoOggetti_);
  // The plain pointer has to be taken here, before the move on the next line empties object.
  drawOrder_.push_back(object.get());
  objects_.push_back(std::move(object));
  // Runs last because it needs both the new row and the object at that index.
  RefreshListIcon(static_cast<int>(objects_.size()) - 1);
}

// The result is an index into iconeElencoOggetti_. at() throws for a row without an object instead
// of reading past the end.
int TFormGenericDesigner::ElencoOggettiGetImageIndex(int row) const {
  return objects_.at(static_cast<size_t>(row))->IsVisible() ? 0 : 1;
}

void TFormGenericDesigner::RefreshListIcon(int row) {
  elencoOggetti_->item(row)->setIcon(iconeElencoOggetti_[ElencoOggettiGetImageIndex(row)]);
}

void TFormGenericDesigner::ShowOrHideCurrent() {
  if (!current_) return;
  current_->IsVisible() ? current_->Hide() : current_->Show();
  // The tag is the row in the list, so no search is needed.
  RefreshListIcon(current_->GetTag());
  page_->update();
}

// Several selected objects give a general title, one gives its name, and none gives the panel's
// own title.
void TFormGenericDesigner::ShowPropertyTitle() {
  if (controller_->GetSelection().size() > 1)
    titoloProprieta_->setText(Q(" " + Translate("Messages.SelezioneMultipla", "Selezione multipla")));
  else
    titoloProprieta_->setText(current_ ? Q(" " + current_->GetName()) : panelTitle_);
}

// Does nothing when the list already holds these names, which saves rebuilding it at each change
// of selection between objects with the same fonts.
void TFormGenericDesigner::ShowFontNames(const std::vector<std::string>& names) {
  if (names == shownFonts_) return;
  // Clearing and filling move the current entry, and without the blocker each move would run
  // ApplyPropertyPanel.
  const QSignalBlocker quiet(editFont_);
  editFont_->clear();
  for (const std::string& name : names) editFont_->addItem(Q(name));
  shownFonts_ = names;
}

void TFormGenericDesigner::DisableDrawing() { page_->setEnabled(false); }

// Returns the page to the state of the Modifica button and does not simply enable it, so a page
// locked before a dialog is still locked after it.
void TFormGenericDesigner::EnableDrawing() { page_->setEnabled(btnModifica_->isChecked()); }

// Turns a dropped palette row into an object: builds it from its component file, numbers and names
// it, adds it and selects it. The caller gets a pointer that objects_ owns, or nullptr when the
// kind is unknown, the file fails or no picture was chosen.
TOggetto* TFormGenericDesigner::DropPaletteItem(const std::string& kind, const std::string& item, QPoint at) {
  const std::string path = GetComponentsFolder() + item + ".cmp";
  paletteItem_ = item;
  std::unique_ptr<TOggetto> object;
  bool cancelled = false;
  // The question is asked from inside the object's creation, which cannot report a cancelled
  // dialog, so the wrapper notes it in cancelled.
  const auto askPicture = [this, &cancelled] {
    std::string picture = askPicture_();
    cancelled = picture.empty();
    return picture;
  };
  try {
    object = CreateObjectFromComponent(kind, TComponentFile(path), askPicture);
  } catch (const std::exception& e) {
    ShowAppError(e.what());
    return nullptr;
  }
  // A picture the user did not choose would be an empty object, invisible and saved all the same.
  if (!object || cancelled) return nullptr;
  // For the item "Lampada" with the base "L" and the captions "L1" and "L2" the number is 3, the
  // name "Lampada_L3" and the caption "L3". The object itself is not in objects_ yet, so its own
  // caption does not count.
  const std::string number = std::to_string(CalcolaRefIndex(object->GetRefBase(), Captions()));
  object->SetName(item + "_" + object->GetRefBase() + number);
  object->SetLabelFont(SharedLabelFont());
  object->SetLabelCaption(object->GetRefBase() + number);
  object->SetBase(path);
  object->SetPosition(at.x(), at.y());
  // Kept for the return value, as the next line gives the object away.
  TOggetto* added = object.get();
  AddObject(std::move(object));
  CambiaOggetto(static_cast<int>(objects_.size()) - 1);
  return added;
}

// Draws a line between the two selected objects and makes it the selection. With any other number
// selected it does nothing and returns nullptr.
TOggetto* TFormGenericDesigner::ConnettiOggetti() {
  // A copy, so that the swap below does not reorder the controller's own selection.
  std::vector<TOggetto*> pair = controller_->GetSelection();
  if (pair.size() != 2) return nullptr;
  // The line runs from the object listed first.
  if (pair[1]->GetTag() < pair[0]->GetTag()) std::swap(pair[0], pair[1]);
  const std::string path = GetComponentsFolder() + "Connettore.cmp";
  std::unique_ptr<TOggettoFreccia> line;
  try {
    line = std::make_unique<TOggettoFreccia>(TComponentFile(path));
  } catch (const std::exception& e) {
    ShowAppError(e.what());
    return nullptr;
  }
  // The two ends have to be known before ConnectObjects can join them.
  line->SetConnectedObjects(pair[0], pair[1]);
  line->ConnectObjects();
  line->SetName("Connettore_" + std::to_string(objects_.size()));
  line->SetLabelFont(SharedLabelFont());
  line->SetBase(path);
  TOggetto* added = line.get();
  AddObject(std::move(line));
  CambiaOggetto(static_cast<int>(objects_.size()) - 1);
  return added;
}

// Makes one object the whole selection, in the controller, the list and the panel. An index
// outside the list, such as the row -1 of an empty list, clears the selection instead. Other
// methods also call it for the object already selected, to refresh what is shown.
void TFormGenericDesigner::CambiaOggetto(int index) {
  if (index < 0 || index >= static_cast<int>(objects_.size())) {
    ClearSelection();
    page_->update();
    return;
  }
  controller_->ShowFrame();
  // Set before the panel is loaded, because LoadPropertyPanel reads the object from current_.
  current_ = objects_[index].get();
  LoadPropertyPanel();
  controller_->Select(current_);
  elencoOggetti_->clearSelection();
  // The list is connected through itemClicked, which a change of row made by code does not send,
  // so this does not lead back into ListClicked.
  elencoOggetti_->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  ShowPropertyTitle();
  page_->update();
}

// Adds an object to the selection and makes it the current one, so the panel shows the object
// added last. An index outside the list is ignored here and does not clear the selection, unlike
// in CambiaOggetto.
void TFormGenericDesigner::RaggruppaOggetto(int index) {
  if (index < 0 || index >= static_cast<int>(objects_.size())) return;
  current_ = objects_[index].get();
  LoadPropertyPanel();
  controller_->ShowFrame();
  controller_->AddToSelection(current_);
  elencoOggetti_->setCurrentRow(index, QItemSelectionModel::Select);
  ShowPropertyTitle();
  page_->update();
}

// EliminaOggetto calls this before it destroys an object, so that neither the controller nor
// current_ is left pointing to it.
void TFormGenericDesigner::ClearSelection() {
  controller_->Clear();
  current_ = nullptr;
  // No row stays current either: Del and "Elimina" delete the current row's object.
  elencoOggetti_->setCurrentRow(-1, QItemSelectionModel::Clear);
  LoadPropertyPanel();
  ShowPropertyTitle();
}

// Replaces the selection with the objects that lie wholly inside the band. A band around nothing
// therefore deselects.
void TFormGenericDesigner::SelectInBand(QPoint corner1, QPoint corner2) {
  ClearSelection();
  std::vector<int> inside;
  for (size_t i = 0; i < objects_.size(); ++i)
    if (IsInsideBand(Bounds(*objects_[i]), corner1, corner2)) inside.push_back(static_cast<int>(i));
  if (inside.empty()) {
    page_->update();
    return;
  }
  // The first object starts the new selection; the others are added to it below.
  CambiaOggetto(inside.front());
  if (inside.size() == 1) return;
  // The rest joins the selection at once: one change of the list and of the panel for all.
  QItemSelection rows;
  for (size_t k = 1; k < inside.size(); ++k) {
    controller_->AddToSelection(objects_[inside[k]].get());
    const QModelIndex row = elencoOggetti_->model()->index(inside[k], 0);
    rows.select(row, row);
  }
  elencoOggetti_->selectionModel()->select(rows, QItemSelectionModel::Select);
  // Moves the current row to the last object without touching the rows just selected, so that list
  // and panel agree on the current object.
  elencoOggetti_->setCurrentRow(inside.back(), QItemSelectionModel::NoUpdate);
  current_ = objects_[inside.back()].get();
  LoadPropertyPanel();
  ShowPropertyTitle();
  page_->update();
}

// Serves mouse clicks, the movement keys and the reselection after a deletion. The list has
// already updated its selected rows, so their number tells whether the current row joins the
// selection or replaces it.
void TFormGenericDesigner::ListClicked() {
  const int row = elencoOggetti_->currentRow();
  if (elencoOggetti_->selectedItems().size() > 1)
    RaggruppaOggetto(row);
  else
    CambiaOggetto(row);
}

// Called when the selected objects have moved or changed size by other means than the panel, to
// show their new values.
void TFormGenericDesigner::SelectionMoved() {
  LoadPropertyPanel();
  page_->update();
}

void TFormGenericDesigner::LoadPropertyPanel() {
  // Setting a field sends its change signal. Without this flag ApplyPropertyPanel would run after
  // the first field and write the previous object's remaining values into the new one.
  filling_ = true;
  for (QSpinBox* edit : {editSinistra_, editSopra_, editLarghezza_, editAltezza_}) {
    // The parent is the group box, so its title and labels are greyed together with the fields.
    edit->parentWidget()->setEnabled(current_ != nullptr);
    if (!current_) edit->clear();
  }
  if (!current_) {
    grpTesto_->hide();
    grpFont_->hide();
    // This early way out has to lower the flag too, or later edits in the panel would be ignored.
    filling_ = false;
    return;
  }
  editSinistra_->setValue(current_->GetPosition().x());
  editSopra_->setValue(current_->GetPosition().y());
  editLarghezza_->setValue(current_->GetSize().width());
  editAltezza_->setValue(current_->GetSize().height());
  grpTesto_->setVisible(current_->HasText());
  if (current_->HasText()) editTesto_->setPlainText(Q(JoinLines(current_->GetText())));
  const TFont* font = current_->HasFont() ? current_->GetFont() : nullptr;
  grpFont_->setVisible(font != nullptr);
  if (font) {
    ShowFontNames(current_->GetAvailableFonts());
    // findText gives -1 for a face that is not in the list. The box then shows no entry, and
    // ApplyPropertyPanel leaves the object's face alone.
    editFont_->setCurrentIndex(editFont_->findText(font->font.family()));
    editDimensioneFont_->setCurrentText(QString::number(font->font.pointSize()));
    ShowFontColour(font->color);
  }
  filling_ = false;
}

// Writes the whole panel to the current object, whichever field changed. That works because
// LoadPropertyPanel has filled the other fields with the object's own values.
void TFormGenericDesigner::ApplyPropertyPanel() {
  if (filling_ || !current_) return;
  current_->SetPosition(editSinistra_->value(), editSopra_->value());
  current_->SetSize(editLarghezza_->value(), editAltezza_->value());
  if (const TFont* shown = current_->HasFont() ? current_->GetFont() : nullptr) {
    // A face the list does not hold, or a size that is no number, stays as the object has it.
    TFont font = *shown;
    if (editFont_->currentIndex() >= 0) font.font.setFamily(editFont_->currentText());
    if (const int size = editDimensioneFont_->currentText().toInt(); size > 0) font.font.setPointSize(size);
    font.color = fontColour_;
    // Changing the position or size also runs this method. Setting the font just when it differs
    // keeps AfterTextEdit from resizing the object on such a change.
    if (!(font == *shown)) {
      current_->SetFont(font);
      // As after the text editor: the object grows to the size its text now needs.
      current_->AfterTextEdit(false);
      // The object may have grown, so the size fields are corrected. With their signals blocked
      // this does not call the method again.
      const QSignalBlocker quiet(editLarghezza_), quietToo(editAltezza_);
      editLarghezza_->setValue(current_->GetSize().width());
      editAltezza_->setValue(current_->GetSize().height());
    }
  }
  controller_->Select(current_);
  page_->update();
}

// Runs a command on the current object, if there is one. Selecting it again afterwards reloads the
// panel, since a rotation, for example, can change the size; any other selected objects leave the
// selection.
void TFormGenericDesigner::OnCurrent(const std::function<void(TOggetto&)>& command) {
  if (!current_) return;
  command(*current_);
  CambiaOggetto(current_->GetTag());
}

void TFormGenericDesigner::MoveToZ(bool front) {
  if (!current_) return;
  // Only the drawing order changes: the list, its rows and the tags stay.
  std::erase(drawOrder_, current_);
  // Objects later in the order lie further in front. With A, B, C, bringing A to the front gives
  // B, C, A. The pointer was taken out first, so it does not appear twice.
  drawOrder_.insert(front ? drawOrder_.end() : drawOrder_.begin(), current_);
  CambiaOggetto(current_->GetTag());
}

// Opens the editor that fits the object, with a copy of its text, font and alignment, and writes
// the result back. The object is untouched until the dialog is accepted.
void TFormGenericDesigner::EditSelectedText() {
  if (!current_ || !current_->HasText()) return;
  TEditedText input{TStringList(current_->GetText().Texts()), {}, current_->GetAlignment(), false};
  if (const TFont* font = current_->GetFont()) input.Font = *font;
  // Each dialog frees itself when it closes.
  std::unique_ptr<TEditedText> result;
  if (current_->IsPanel()) {
    result = (new TFormModificaTestoPannello(this))->Execute(input);
  } else {
    auto* editor = new TFormModificaTesto(this);
    editor->EnableStyleButtons(current_->PrepareTextEditor());
    result = editor->Execute(*current_, input);
  }
  // No result means the dialog was cancelled.
  if (!result) return;
  current_->SetText(result->Lines);
  current_->SetFont(result->Font);
  // The panel editor leaves alignment and automatic size out, so these are applied to the other
  // text objects alone. AfterTextEdit comes last because the size depends on the text and font set
  // above.
  if (!current_->IsPanel()) {
    current_->SetAlignment(result->Alignment);
    current_->AfterTextEdit(result->AutoSize);
  }
  CambiaOggetto(current_->GetTag());
}

// Removes an object from the drawing order, the list and objects_, which destroys it. The
// selection goes first and the drawing order second, as both hold plain pointers to it. Afterwards
// the first remaining object is selected.
void TFormGenericDesigner::EliminaOggetto(int index) {
  if (objects_.empty() || index < 0 || index >= static_cast<int>(objects_.size())) return;
  ClearSelection();
  std::erase(drawOrder_, objects_[index].get());
  objects_.erase(objects_.begin() + index);
  // takeItem hands the row over to the caller, so it has to be deleted here.
  delete elencoOggetti_->takeItem(index);
  // Restores the rule that a tag equals its row. After index 1 of four objects is deleted, the
  // former tags 2 and 3 become 1 and 2.
  for (size_t i = static_cast<size_t>(index); i < objects_.size(); ++i) objects_[i]->SetTag(static_cast<int>(i));
  if (objects_.empty()) {
    page_->update();
    return;
  }
  elencoOggetti_->setCurrentRow(0);
  ListClicked();
}

void TFormGenericDesigner::EliminaSelezionato() {
  // Every row selected in the list goes (all of them after Ctrl+A), after one question.
  std::vector<TOggetto*> doomed;
  for (const QModelIndex& row : elencoOggetti_->selectionModel()->selectedRows())
    if (row.row() < static_cast<int>(objects_.size())) doomed.push_back(objects_[row.row()].get());
  // When no row is marked in the list, the current row still counts, provided the controller has
  // its object selected.
  const int row = elencoOggetti_->currentRow();
  const std::vector<TOggetto*>& selection = controller_->GetSelection();
  if (doomed.empty() && row >= 0 && row < static_cast<int>(objects_.size()) &&
      std::find(selection.begin(), selection.end(), objects_[row].get()) != selection.end())
    doomed.push_back(objects_[row].get());
  // The position is looked up just before each deletion, because an earlier one shifts the rows
  // behind it. The pointers stay valid meanwhile, since objects_ holds owners and not the objects
  // themselves.
  const auto indexOf = [this](const TOggetto* object) {
    const auto it = std::find_if(objects_.begin(), objects_.end(), [object](const auto& o) { return o.get() == object; });
    return static_cast<int>(it - objects_.begin());
  };
  if (doomed.empty()) return;
  const std::string question =
      doomed.size() == 1
          ? Translate("Messages.ConfermaEliminaOggetto", "Sicuri di voler eliminare l'oggetto selezionato?")
          : TranslateFormat("Messages.ConfermaEliminaOggetti", "Sicuri di voler eliminare i {0} oggetti selezionati?",
                            {std::to_string(doomed.size())});
  // Del asks while a field may have the focus: keys typed on into the question must not delete.
  if (AskYesNoDefaultNo(this, question, Translate("Messages.TtlConferma", "Conferma operazione")) != kIdYes) return;
  // The objects were collected beforehand because EliminaOggetto changes the selection as it goes.
  for (TOggetto* object : doomed) EliminaOggetto(indexOf(object));
}

// Empties the page and reads the background again. It asks nothing, so a caller that wants a
// confirmation has to get it first.
void TFormGenericDesigner::PulisciSchema() {
  while (!objects_.empty()) EliminaOggetto(0);
  // These sections came from the file shown before; if they stayed, SaveSchema would write them
  // into the next one.
  unread_.clear();
  LoadBackground();
}

void TFormGenericDesigner::ConfirmNew() {
  if (AskYesNo(Translate("Messages.ConfermaNuovoSchema",
                 "Questa operazione cancellerà lo schema corrente. Sicuri di voler creare un nuovo schema?"),
               Translate("Messages.TtlConfermaNuovoSchema", "Conferma creazione nuovo schema")) == kIdYes)
    PulisciSchema();
}

// Reads a file without touching the page, so LoadClicked can still turn it down and keep the
// current schema. An error is shown here, and the caller just sees nullopt.
std::optional<TSchemaLayer> TFormGenericDesigner::ReadLayer(const std::string& path) {
  try {
    return LoadSchemaLayer(path, scala_);
  } catch (const std::exception& e) {
    ShowAppError(e.what());
    return std::nullopt;
  }
}

void TFormGenericDesigner::LoadSchema(const std::string& path) {
  std::optional<TSchemaLayer> layer = ReadLayer(path);
  if (!layer) {
    // A file that could not be read still applies the zoom the page has.
    layer.emplace();
    layer->Scala = scala_;
  }
  ShowLayer(path, std::move(*layer));
}

// Adds the objects of a layer to those already present, so a caller that wants to replace the
// schema clears it first. The order in the file becomes both the list order and the drawing order.
void TFormGenericDesigner::ShowLayer(const std::string& path, TSchemaLayer layer) {
  for (auto& object : layer.Objects) AddObject(std::move(object));
  // Kept so that SaveSchema can write the sections back to the file although the designer could
  // not turn them into objects.
  for (auto& section : layer.Unread) unread_.push_back(std::move(section));
  scala_ = layer.Scala;
  ApplyScale();
  // The last object of the file ends selected.
  if (!objects_.empty()) CambiaOggetto(static_cast<int>(objects_.size()) - 1);
  page_->update();
  // Shown last, when the objects that could be read are already on the page.
  if (!layer.Failures.empty()) ShowAppError(UnreadSectionsMessage(path, layer.Failures));
}

// Writes the schema and returns whether that worked, having shown the error if it did not. reject
// keeps the window open on false.
bool TFormGenericDesigner::SaveSchema(const std::string& path) {
  // The objects are written back to front, as they are drawn.
  const std::vector<const TOggetto*> objects(drawOrder_.begin(), drawOrder_.end());
  try {
    SaveSchemaLayer(path, scala_, objects, unread_);
  } catch (const std::exception& e) {
    ShowAppError(e.what());
    return false;
  }
  // Changed after the writing has succeeded, so a failed save leaves the window tied to its
  // earlier file.
  openedFile_ = path;
  UpdateCaption();
  return true;
}

// Answers whether path may be written: yes for a new file, no for a folder, and as the user
// decides for an existing file. The error_code argument makes the file checks report trouble
// without throwing.
bool TFormGenericDesigner::MayReplace(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    ShowAppError(TranslateFormat("Messages.SalvaSuCartella", "Il file {0} non pu\xC3\xB2 essere scritto: \xC3\xA8 una cartella.", {path}));
    return false;
  }
  if (!std::filesystem::exists(path, error)) return true;
  return AskYesNoDefaultNo(this, TranslateFormat("Messages.ConfermaSostituisciFile", "Il file {0} esiste già. Sostituirlo?", {path}),
                           Translate("Messages.TtlConferma", "Conferma operazione")) == kIdYes;
}

std::string TFormGenericDesigner::AskSavePath() { return AskSaveFile(); }

std::string TFormGenericDesigner::AskSaveFile() {
  QFileDialog dialog(this, Q(Translate("Messages.TtlSalvaLayout", "Salva layout")), {}, QtFileFilter(Q(SchemaFilter())));
  StartInDialogFolder(dialog, SchemaPurpose());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The dialog adds this to a name typed without an extension.
  dialog.setDefaultSuffix(SchemaExtension());
  // A cancelled dialog gives an empty path, which callers take as "do not save".
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0).toStdString() : std::string();
}

void TFormGenericDesigner::BtnSalvaSchemaClick() { SaveClicked(); }

// The page is disabled while the dialog is open. EnableDrawing runs whether the user saves,
// cancels or meets an error.
void TFormGenericDesigner::SaveClicked() {
  DisableDrawing();
  if (const std::string path = AskSaveFile(); !path.empty()) SaveSchema(path);
  EnableDrawing();
}

void TFormGenericDesigner::LoadClicked() {
  DisableDrawing();
  const QString path = OpenFileName(SchemaPurpose(), this, Q(Translate("Messages.TtlCaricaLayout", "Carica layout")),
                                    QtFileFilter(Q(SchemaFilter())));
  // The page is cleared only for a file that holds a layout.
  if (std::optional<TSchemaLayer> layer = path.isEmpty() ? std::nullopt : ReadLayer(path.toStdString())) {
    // The two refusals leave the current schema as it is. A layer with readable objects, or one
    // whose sections failed to read, goes on to the last branch, where ShowLayer reports the
    // failures.
    if (!layer->HoldsLayout) {
      ShowAppError(TranslateFormat("Messages.FileSenzaLayout", "Il file {0} non contiene un layout.", {path.toStdString()}));
    } else if (layer->Objects.empty() && !layer->Unread.empty() && layer->Failures.empty()) {
      // Sections of another program's making would show an empty page and be written back unseen.
      ShowAppError(TranslateFormat("Messages.FileSenzaOggetti",
                                   "Il file {0} non contiene oggetti del designer: nessuna delle sue sezioni ne indica il tipo (KindOf).",
                                   {path.toStdString()}));
    } else {
      PulisciSchema();
      ShowLayer(path.toStdString(), std::move(*layer));
    }
  }
  EnableDrawing();
}

void TFormGenericDesigner::ExportClicked() {
  // In the order of ChooseExportFormat's filter numbers.
  const QStringList filters =
      QtFileFilter(Q(Translate("Messages.FileBitmap", "File Bitmap") + " (*.bmp)|*.BMP|" +
                     Translate("Messages.FileJPG", "File JPEG") + " (*.jpg)|*.JPG|" +
                     Translate("Messages.FilePNG", "File PNG") + " (*.png)|*.PNG"))
          .split(QStringLiteral(";;"));
  DisableDrawing();
  QFileDialog dialog(this, Q(Translate("Messages.TtlEsportaImmagineSchema", "Esporta immagine schema")));
  StartInDialogFolder(dialog, TDialogPurpose::SchemaImage);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(filters);
  // exportExtension_ holds the format of the last export, so a name typed without an extension
  // gets the same one next time.
  dialog.setDefaultSuffix(exportExtension_);
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    const std::string path = dialog.selectedFiles().front().toStdString();
    const QImage picture = page_->Render(true);
    bool written = false;
    // indexOf counts from 0 and ChooseExportFormat from 1. A filter that is not found gives -1 and
    // so 0, which leaves the choice to the extension.
    switch (ChooseExportFormat(path, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1)) {
      case TExportFormat::Bmp:
        exportExtension_ = QStringLiteral("BMP");
        written = BitmapToBmpFile(picture, path);
        break;
      case TExportFormat::Jpeg:
        exportExtension_ = QStringLiteral("JPG");
        written = BitmapToJpegFile(picture, path);
        break;
      case TExportFormat::Png:
        exportExtension_ = QStringLiteral("PNG");
        written = BitmapToPngFile(picture, path);
        break;
      case TExportFormat::None: errno = 0; break;  // no reason of the system's to give
    }
    if (!written) ShowAppError(FileErrorText("Cannot create file", path, errno));
  }
  EnableDrawing();
}

// Writes the page as a bitmap and closes the window, whether or not the writing succeeded; the
// result tells which it was.
bool TFormGenericDesigner::EsportaSchema(const std::string& path) {
  // Closing leads to reject, which sees this flag and lets the window go without asking about the
  // schema.
  exporting_ = true;
  bool written = true;
  try {
    SaveBmpFile(page_->Render(false), path);
  } catch (const std::exception& e) {
    ShowAppError(e.what());
    written = false;
  }
  close();
  return written;
}

// Loads a schema and writes its picture in one call, without passing through ShowModalThen.
bool TFormGenericDesigner::SchemaToBitmap(const std::string& schema, const std::string& image) {
  OpenSchema(schema);
  return EsportaSchema(image);
}

// Qt sends both Escape and the closing of a visible dialog here, so the question about saving
// stands in one place. Returning without calling the base method keeps the window open.
void TFormGenericDesigner::reject() {
  if (exporting_) {
    TModalForm::reject();
    return;
  }
  // Ended from outside, with nobody to answer: the schema is kept in its file. Without one, or
  // when it cannot be written, the designer stays, and so does the program.
  if (Unattended()) {
    if (!openedFile_.empty() && SaveSchema(openedFile_)) TModalForm::reject();
    return;
  }
  // The question names the file a Yes writes: the one loaded or saved last, not always the one
  // the designer was opened on.
  const std::string question =
      openedFile_.empty()
          ? Translate("Messages.ConfermaSalvaSchema", "Salvare lo schema corrente?")
          : TranslateFormat("Messages.ConfermaSalvaSchemaIn", "Salvare lo schema corrente nel file {0}?", {openedFile_});
  const int answer =
      OwnerMessageBox(this, question, Translate("Messages.TtlConferma", "Conferma operazione"), kMbYesNoCancel);
  // Cancel returns to the designer, whereas No skips the saving and closes.
  if (answer == kIdCancel) return;
  if (answer == kIdYes) {
    const std::string path = openedFile_.empty() ? AskSavePath() : openedFile_;
    // A cancelled file dialog or a failed write keeps the window open, so a Yes does not end with
    // the schema lost.
    if (path.empty() || !SaveSchema(path)) return;
  }
  TModalForm::reject();
}

// Sees the events of the whole application and looks at key releases alone; other events go
// straight on.
bool TFormGenericDesigner::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyRelease) return TModalForm::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  // Del counts for widgets of this window, not for those of a dialog above it, whose window() is
  // the dialog itself. Returning true ends the handling of the key.
  if (key == Qt::Key_Delete && isVisible() && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    EliminaSelezionato();
    return true;
  }
  // The keys that move the list's current row select its object, as a click on the row does.
  static constexpr int kRowKeys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
  // The list moves its current row when the key is pressed, so at the release ListClicked already
  // finds the new row.
  if (watched == elencoOggetti_ && std::find(std::begin(kRowKeys), std::end(kRowKeys), key) != std::end(kRowKeys))
    ListClicked();
  return TModalForm::eventFilter(watched, event);
}

}  // namespace ravelo
