/*
 * A modal settings dialog built at run time from the sections and keys that a TConfigurazione
 * describes: a tree picks the section, and a scrolled page shows a row with an editor for each of
 * its keys. Picking another item runs SavePage for the page being left, then BuildPage and
 * LoadPage for the new one, so values reach the configuration before Conferma is pressed. FormShow
 * therefore takes a backup first, reject restores it and done deletes it. A property on the
 * editors marks the values SavePage has to write. config_ must be set, by ShowSettings or
 * SelectSection, before a page can appear.
 */
#include "ui/Impostazioni.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <optional>

#include "controls/ButtonEdit.h"
#include "controls/FlatPanel.h"
#include "controls/HintBox.h"
#include "controls/UpDownEdit.h"
#include "foundation/AtomicFile.h"
#include "foundation/DateTime.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/SystemError.h"
#include "foundation/Windows1252.h"
#include "platform/ShortcutText.h"
#include "ui/DialogFolders.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportlanguage.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

constexpr int kTopMargin = 5;
constexpr int kLabelLeft = 7;
// Name of the dynamic property that marks an editor whose value is still to be written. The change
// signals and NumberInUse set it; AddFieldRow and a successful write in SavePage clear it.
constexpr char kTouched[] = "touched";

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string S(const QString& s) { return s.toStdString(); }

// A height of 0 leaves the panel to be sized by the layout or splitter it is put in; the name is
// the Qt object name.
QWidget* Panel(QWidget* parent, const char* name, int height) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  if (height > 0) panel->setFixedHeight(height);
  return panel;
}

// Keeps the day and drops the time of day, as the date editor shows none.
QDate ToQDate(TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  return QDate(p.year, p.month, p.day);
}

// A value stored as a marker the user should not see: the field shows (and a choice offers) a
// text in its place, and writes the marker back when that text is left in it. The built-in PDF
// report, "Report/Default.scm" beside the program, is stored as "%BogusValue%"; a hot key that
// is none as "(None)", shown in the user's language.
struct TShownChoice {
  const char* section;
  const char* keys;  // a key, or a pattern of keys
  const char* stored;
  // A function and not a text, because a translated text depends on the language in use when it is
  // asked for.
  std::string (*shown)();
};
const TShownChoice kShownChoices[] = {
    {"Esportazione", "ReportPdf", kDefaultReportValue, [] { return std::string("Default"); }},
    {"GestioneCattura", "KeyCattura*", "(None)", [] { return Translate("Messages.NessunTasto", "(Nessuno)"); }},
};

// The first entry whose section and key pattern both match, or null for a key shown just as it is
// stored. "KeyCattura*" lets one entry serve a family of keys.
const TShownChoice* ShownChoice(const std::string& section, const std::string& key) {
  for (const TShownChoice& choice : kShownChoices)
    if (SameText(section, choice.section) && MatchesMask(key, choice.keys)) return &choice;
  return nullptr;
}

// Turns a stored marker into its display text: "(None)" under a KeyCattura key of GestioneCattura
// comes out as "(Nessuno)" when no translation replaces it. Other values of the same key pass
// through unchanged.
std::string ShownValue(const std::string& section, const std::string& key, const std::string& stored) {
  const TShownChoice* choice = ShownChoice(section, key);
  return choice && stored == choice->stored ? choice->shown() : stored;
}

// The inverse of ShownValue, used on the way to the file. It compares the text alone, so "Default"
// typed by hand for ReportPdf is stored as the marker just like the offered one.
std::string StoredValue(const std::string& section, const std::string& key, const std::string& shown) {
  const TShownChoice* choice = ShownChoice(section, key);
  return choice && shown == choice->shown() ? choice->stored : shown;
}

// The last control of the page that Tab stops at, in the order the controls were made (the
// pop-up lists of combo boxes are windows of their own).
QWidget* LastTabStop(QWidget* page) {
  // Stays null on a page where no control takes Tab; BuildPage then leaves out the link from the
  // page to the buttons.
  QWidget* last = nullptr;
  for (QWidget* w : page->findChildren<QWidget*>())
    if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->window() == page->window()) last = w;
  return last;
}

// True for the field of a hot key whose text names no key, typed or read from the file.
bool NamesNoHotKey(const std::string& section, const std::string& key, const QWidget* editor) {
  const auto* line = qobject_cast<const QLineEdit*>(editor);
  // The text goes through StoredValue first, so that the translated wording for "no key" is judged
  // as the marker "(None)" and not as an unknown key name.
  return line && IsHotKeySetting(section, key) &&
         !platform::ParseShortcutText(StoredValue(section, key, S(line->text())));
}

// The whole number the text of a number editor stands for, blanks aside wherever they stand
// ("1 500"); nothing when the box is empty, or the text is no number or one outside range.
std::optional<int> NumberOfText(const QString& text, TNumberRange range) {
  bool isNumber = false;
  // Parsed in 64 bits and compared before narrowing: "3000000000" is read whole and then fails
  // against a maximum of 2147483647, while "1 500" becomes 1500.
  const qlonglong value = WithoutBlanks(text).toLongLong(&isNumber);
  if (!isNumber || value < range.Min || value > range.Max) return std::nullopt;
  return static_cast<int>(value);
}

// The range of an INT key: the one the program reads it in, else any 32-bit integer.
TNumberRange IntegerRange(const std::string& section, const std::string& key) {
  // Used both for the width of the editor and for the check in SavePage, so the box has room for
  // the values that the check accepts.
  return NumberSettingRange(section, key).value_or(TNumberRange{INT_MIN, INT_MAX});
}

// The width a number editor needs to show both ends of range whole, as QLineEdit measures the
// room for its text.
int WholeNumberWidth(const TUpDownEdit& edit, TNumberRange range) {
  const QLineEdit& line = *edit.Edit();
  const QFontMetrics metrics(line.font());
  // Both ends are measured because the smaller number can be the longer text: for the full 32-bit
  // range "-2147483648" has 11 characters and "2147483647" has 10.
  const int text = std::max(metrics.horizontalAdvance(QString::number(range.Min)),
                            metrics.horizontalAdvance(QString::number(range.Max)));
  // QLineEdit keeps 2 pixels inside its frame on either side, and one for the caret.
  constexpr int kLineEditMargins = 2 * 2 + 1;
  const QMargins inner = line.textMargins() + line.contentsMargins();
  QStyleOptionFrame option;
  option.initFrom(&line);
  option.lineWidth = line.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &line);
  // The style adds its own frame around the contents, so the result follows the style in use and
  // not a fixed border width.
  const QSize box = line.style()->sizeFromContents(
      QStyle::CT_LineEdit, &option, QSize(text + kLineEditMargins + inner.left() + inner.right(), metrics.height()),
      &line);
  // The up and down buttons beside the box.
  return box.width() + edit.sizeHint().width() - line.sizeHint().width();
}

// Joins the lines with a CR LF after each, the last one included, so an empty list gives an empty
// text. The mode 0600 lets the owner alone read and write the file.
bool WriteLines(const std::string& path, const TStringList& lines) {
  std::string text;
  for (int i = 0; i < lines.Count(); ++i) text += lines[i] + "\r\n";
  return WriteFileAtomically(path, EncodeTextFile(text), 0600);
}

}  // namespace

// Builds the fixed frame of the window: tree on the left, title, hint and scrolled page on the
// right, buttons below. Controls first made as children of the dialog are moved into their panels
// here. No setting is read yet; texts, glyphs and the tree items come in FormShow, when config_ is
// known.
TFormImpostazioni::TFormImpostazioni(QWidget* owner)
    : TModalForm(owner),
      albero_(new QTreeWidget(this)),
      pnlColAlbero_(new TFlatPanel(this)),
      pnlColSezione_(new TFlatPanel(this)),
      lblSezione_(new QLabel(pnlColSezione_)),
      pnlHint_(Panel(this, "PnlHint", 96)),
      hintBox_(new THintBox(this)),
      scroll_(new QScrollArea(this)),
      page_(new QWidget) {
  setObjectName("FormImpostazioni");
  setWindowTitle(QStringLiteral("Impostazioni"));
  resize(580, 423);

  // The tree side.
  auto* left = Panel(this, "PnlSinistro", 0);
  left->setMinimumWidth(120);
  auto* treeTitle = Panel(left, "Panel1", 25);
  pnlColAlbero_->setObjectName("PnlColAlbero");
  pnlColAlbero_->setParent(treeTitle);
  (new QVBoxLayout(treeTitle))->addWidget(pnlColAlbero_);
  treeTitle->layout()->setContentsMargins(0, 0, 0, 0);
  albero_->setObjectName("AlberoImpostazioni");
  albero_->setParent(left);
  albero_->setHeaderHidden(true);
  albero_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  albero_->setRootIsDecorated(false);
  albero_->setContextMenuPolicy(Qt::CustomContextMenu);
  // A right click selects the item under the pointer, which changes the page through the handler
  // below; beside the items itemAt gives null and nothing happens.
  connect(albero_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (QTreeWidgetItem* item = albero_->itemAt(pos)) albero_->setCurrentItem(item);
  });
  // The control point of page changes. By the time it runs the tree already stands on the new
  // item, while the editors and pageIndex_ still belong to the old one, which is what SavePage
  // relies on.
  connect(albero_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem*, QTreeWidgetItem* previous) {
    // Without a configuration there is nothing to save or to show.
    if (!config_) return;
    if (!SavePage() && previous) {
      // The page keeps what could not be stored, for the user to mend.
      const QSignalBlocker block(albero_);
      // With signals blocked this step back does not enter the handler again. The page on screen
      // was not rebuilt, so it matches the item selected here.
      albero_->setCurrentItem(previous);
      return;
    }
    // BuildPage has to come first: it makes the editors that LoadPage then looks up by key and
    // fills.
    BuildPage();
    LoadPage();
  });
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(0);
  leftLayout->addWidget(treeTitle);
  leftLayout->addWidget(albero_, 1);

  // The page side.
  auto* work = Panel(this, "PnlLavoro", 0);
  auto* sectionTitle = Panel(work, "PnlTtlSezione", 25);
  pnlColSezione_->setObjectName("PnlColSezione");
  pnlColSezione_->setParent(sectionTitle);
  (new QVBoxLayout(sectionTitle))->addWidget(pnlColSezione_);
  sectionTitle->layout()->setContentsMargins(0, 0, 0, 0);
  lblSezione_->setObjectName("LblSezione");
  QFont titleFont = lblSezione_->font();
  titleFont.setBold(true);
  titleFont.setPixelSize(13);
  lblSezione_->setFont(titleFont);
  lblSezione_->setStyleSheet(QStringLiteral("color: white"));
  auto* shadow = new QGraphicsDropShadowEffect(lblSezione_);
  shadow->setOffset(1, 1);
  shadow->setBlurRadius(0);
  shadow->setColor(Qt::black);
  lblSezione_->setGraphicsEffect(shadow);
  auto* titleLayout = new QHBoxLayout(pnlColSezione_);
  titleLayout->setContentsMargins(6, 0, 6, 0);
  titleLayout->addWidget(lblSezione_);

  pnlHint_->setParent(work);
  auto* hintBorder = Panel(pnlHint_, "Panel3", 0);
  hintBox_->setObjectName("HintBox");
  hintBox_->setParent(hintBorder);
  (new QVBoxLayout(pnlHint_))->addWidget(hintBorder);
  pnlHint_->layout()->setContentsMargins(0, 0, 0, 0);
  auto* borderLayout = new QVBoxLayout(hintBorder);
  borderLayout->setContentsMargins(4, 4, 4, 4);
  borderLayout->addWidget(hintBox_);

  scroll_->setObjectName("ScrollImpostazioni");
  scroll_->setParent(work);
  scroll_->setFrameShape(QFrame::NoFrame);
  // Tab goes from the tree to the editors: the scrolled area itself shows no focus.
  scroll_->setFocusPolicy(Qt::NoFocus);
  // Follows the focus through the whole application, since the editors come and go with the pages
  // and a connection for each would have to be renewed. Passing this as context ends the
  // connection with the dialog.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // The test also guarantees that the climb below ends: a widget inside page_ reaches, going up,
    // a row whose parent is page_.
    if (!now || !page_->isAncestorOf(now)) return;
    // The whole row comes into sight, not only the caret of its editor.
    while (now->parentWidget() != page_) now = now->parentWidget();
    scroll_->ensureWidgetVisible(now, 0, 0);
  });
  page_->setObjectName("PnlImpostazioni");
  // The scroll area takes ownership of page_, which was created without a parent. The page stays
  // the same widget throughout; only its rows are replaced.
  scroll_->setWidget(page_);
  auto* workLayout = new QVBoxLayout(work);
  workLayout->setContentsMargins(0, 0, 0, 0);
  workLayout->setSpacing(0);
  workLayout->addWidget(sectionTitle);
  workLayout->addWidget(pnlHint_);
  workLayout->addWidget(scroll_, 1);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName("Splitter");
  splitter->setHandleWidth(3);
  splitter->addWidget(left);
  splitter->addWidget(work);
  // The two widths add up to the 580 pixels the window is first given.
  splitter->setSizes({182, 398});
  // When the window grows, the extra width goes to the page (index 1) and the tree keeps its own.
  splitter->setStretchFactor(1, 1);

  btnConferma_ = CreateDialogButton(this, "BtnConferma", QStringLiteral("Conferma"),
                                    QStringLiteral("Salva le impostazioni e chiude la finestra"));
  btnAnnulla_ = CreateDialogButton(this, "BtnAnnulla", QStringLiteral("Annulla"),
                                   QStringLiteral("Chiude la finestra, senza effettuare modifiche."));
  btnConferma_->setDefault(true);
  // ConfirmClick may leave the window open when a value is refused, so the button is not tied to
  // done directly.
  connect(btnConferma_, &QPushButton::clicked, this, &TFormImpostazioni::ConfirmClick);
  connect(btnAnnulla_, &QPushButton::clicked, this, &TFormImpostazioni::reject);
  QWidget* buttons = CreateButtonBar(this, btnConferma_, btnAnnulla_);
  buttons->setObjectName("Panel2");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(splitter, 1);
  layout->addWidget(buttons);

  BindPlacement();
}

TConfigurazione* TFormImpostazioni::GetConfiguration() { return UserConfig(); }

// Null means no extra items; Choices then offers just the lines of the list file.
std::unique_ptr<TStringList> TFormImpostazioni::GetExtraChoices(const std::string&) { return nullptr; }

// Both fields are set before exec, because showing the window runs FormShow, which reads them. An
// empty startSection opens the first section. ConfirmClick ends with result 1 and reject with 2.
int TFormImpostazioni::ShowSettings(TConfigurazione* configuration, const std::string& startSection) {
  config_ = configuration;
  startSection_ = startSection;
  return exec();
}

void TFormImpostazioni::showEvent(QShowEvent* event) {
  TModalForm::showEvent(event);
  // Qt can send more than one show event to a window. FormShow must run once: a second run would
  // take the backup again after pages had been written, and Annulla would then go back to those
  // values.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

// Prepares the window in a fixed order: texts and colours, the language list, the check of the
// template, the backup, the tree and at last the first page. Without a template the tree stays
// empty and no backup is made.
void TFormImpostazioni::FormShow() {
  TranslateForm(this, ProgramSettings.Lingua);
  SetButtonGlyph(btnConferma_, "BtnConferma", 2);
  SetButtonGlyph(btnAnnulla_, "BtnAnnulla", 2);
  SetFlatPanelColors(pnlColAlbero_, DarkenColorBy(kTitleColor, 20), 40);
  SetFlatPanelColors(pnlColSezione_, DarkenColorBy(kTitleColor, 20), 40);
  if (!config_) return;
  // Written before a page is built, since Choices looks for "Lingua.lst" in this folder first when
  // it fills the combo box of the key "Lingua".
  WriteLines(config_->GetConfigFolder() + "Lingua.lst", ListLanguages());

  if (!config_->HasTemplate() || config_->GetSectionCount() == 0) {
    ShowErrorMessage(TranslateFormat("Messages.ModelloImpostazioniMancante",
                                     "Il modello delle impostazioni {0} non esiste: non ci sono impostazioni da mostrare.",
                                     {TConfigurazione::DefaultTemplatePath()}),
                     Translate("Messages.TtlErrore", "Errore"));
    return;
  }
  // Taken before a page can be saved, since leaving a page already writes its changes. A failure
  // is told to the user and the dialog goes on.
  if (!config_->BackupSettings())
    ShowErrorMessage(TranslateFormat("Messages.CopiaImpostazioniNonRiuscita",
                                     "Impossibile scrivere la copia delle impostazioni {0}: Annulla non potrà "
                                     "ripristinare i valori precedenti.",
                                     {config_->BackupFileName()}),
                     Translate("Messages.TtlErrore", "Errore"));
  {
    // Filling the tree must not run the page handler, which would save and build pages while the
    // items are still being added. The block ends with these braces, before SelectSection needs
    // the signal.
    const QSignalBlocker block(albero_);
    albero_->clear();
    // The items are added in section order, because the position of an item in the tree is later
    // passed to GetSectionName as the index of its section.
    const TStringList captions = config_->GetSectionCaptions();
    for (int i = 0; i < captions.Count(); ++i) albero_->addTopLevelItem(new QTreeWidgetItem({Q(captions[i])}));
  }
  SelectSection(config_, startSection_.empty() ? config_->GetSectionName(0) : startSection_);
}

void TFormImpostazioni::SelectSection(TConfigurazione* configuration, const std::string& section) {
  config_ = configuration;
  // A negative index, as for a section not found, is raised to 0 and so opens the first section.
  const int index = std::max(0, config_->GetSectionIndex(section));
  QTreeWidgetItem* item = albero_->topLevelItem(index);
  if (!item) return;
  // Qt reports no change when the item is already current, so the page is built here directly; in
  // the other case the handler of currentItemChanged does it.
  if (albero_->currentItem() == item) {
    BuildPage();
    LoadPage();
  } else {
    albero_->setCurrentItem(item);
  }
}

// Finds an editor by the object name AddFieldRow gave it, "Edit_" plus the key. Null when the page
// has no such key, which the callers test.
QWidget* TFormImpostazioni::Editor(const std::string& key) const {
  return page_->findChild<QWidget*>(Q("Edit_" + key));
}

// Replaces the rows of the page by those of the current tree item, without values: LoadPage fills
// them in. Rows are placed by hand, not by a layout, so this method also works out the width and
// height of the page.
void TFormImpostazioni::BuildPage() {
  QTreeWidgetItem* node = albero_->currentItem();
  if (!node || !config_) return;
  // The old rows go first: Editor searches by key without the section, and the loops below measure
  // whatever rows the page holds.
  DestroyChildControls(page_, false);
  // Until LoadPage sets the index again, SavePage finds no page to save, so half-built editors
  // cannot be written.
  pageIndex_ = -1;
  const std::string section = config_->GetSectionName(albero_->indexOfTopLevelItem(node));
  lblSezione_->setText(node->text(0));

  const TStringList keys = config_->GetSectionKeys(section);
  const QFontMetrics metrics(font());
  int labelWidth = 0;
  // The widest caption of the section sets one left edge for all its editors, so they stand in a
  // column.
  for (int i = 0; i < keys.Count(); ++i)
    labelWidth = std::max(labelWidth, metrics.horizontalAdvance(Q(config_->GetKeyCaption(section, keys[i]))));

  const std::string hint = config_->TranslateKey(section, "Hint", "");
  hintBox_->Clear();
  // A section without a hint gives the space of the panel to the rows.
  pnlHint_->setVisible(!hint.empty());
  if (!hint.empty()) hintBox_->SetText(Q(hint));

  // Made from the top row down, so that Tab walks the page as it stands on screen.
  for (int i = keys.Count() - 1; i >= 0; --i) AddFieldRow(i, keys.Count(), section, keys[i], labelWidth);
  const auto rows = page_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  // The rows were made with width 0, as their final width depends on the widest editor. right() is
  // the last pixel inside a widget, hence the +1: an editor at 117 that is 80 wide ends at 196 and
  // gives 197, and the page becomes 211 wide.
  int right = 0;
  for (QWidget* row : rows)
    for (QWidget* w : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      right = std::max(right, w->geometry().right() + 1);
  const int width = right + 14;
  for (QWidget* row : rows) row->resize(width, row->height());
  // Rows lie at fixed positions without a layout, so the scroll area has to be told the size: one
  // row height per key plus 5 pixels above and 6 below.
  page_->setFixedSize(width, kRowHeight * keys.Count() + kTopMargin + 6);
  // The editors joined the window's tab chain after the buttons: the buttons go after them.
  if (QWidget* last = LastTabStop(page_)) setTabOrder(last, btnConferma_);
  setTabOrder(btnConferma_, btnAnnulla_);
  // The page scrolls down, never sideways: the dialog widens to the widest page shown.
  const int needed = width + scroll_->verticalScrollBar()->sizeHint().width() + 2 * scroll_->frameWidth();
  // The minimum can grow but not shrink, so going back to a narrow section does not make the
  // window jump.
  scroll_->setMinimumWidth(std::max(scroll_->minimumWidth(), needed));
}

// The row of the key at position in the template: the page lists the keys in the reverse of
// their template order, below a top margin of 5 pixels.
void TFormImpostazioni::AddFieldRow(int position, int rows, const std::string& section, const std::string& key,
                                    int labelWidth) {
  auto* row = new QWidget(page_);
  // With three keys, position 2 lands at y = 5, position 1 one row height lower and position 0 at
  // the bottom. The width stays 0 until BuildPage has seen all rows.
  row->setGeometry(0, kTopMargin + (rows - 1 - position) * kRowHeight, 0, kRowHeight);
  const SettingFieldType type = config_->GetFieldType(section, key);
  const std::string hint = config_->GetKeyHint(section, key);

  auto* label = new QLabel(Q(config_->GetKeyCaption(section, key)), row);
  label->move(kLabelLeft, 6);
  label->adjustSize();
  if (!hint.empty()) label->setToolTip(Q(hint));

  QWidget* editor = CreateEditor(row, section, key, type);
  // This name is the link used by Editor, so LoadPage and SavePage depend on it.
  editor->setObjectName(Q("Edit_" + key));
  if (!hint.empty()) editor->setToolTip(Q(hint));
  // A width of 0 or less means that the template sets none, and the editor takes its own preferred
  // one. For whole numbers the width is raised until both ends of the range fit.
  int width = config_->GetFieldWidth(section, key);
  if (type == SettingFieldType::Int)
    width = std::max(width, WholeNumberWidth(*static_cast<TUpDownEdit*>(editor), IntegerRange(section, key)));
  // With a widest caption of 100 pixels the editors start at 100 + 7 + 10 = 117. A check box sits
  // 4 pixels lower than the other editors, level with the top of the label.
  editor->setGeometry(labelWidth + kLabelLeft + 10, type == SettingFieldType::Bool ? 6 : 2,
                      width > 0 ? width : editor->sizeHint().width(), editor->sizeHint().height());
  // Set last, so that a new row starts unmarked whatever its creation did.
  editor->setProperty(kTouched, false);
  // A child added to a parent already on screen stays hidden until it is shown explicitly, and
  // pages are rebuilt while the window is open.
  row->show();
}

// Makes the control for a field type and connects its change signal. LoadPage and SavePage cast
// the editor by the same field type without a check, so a change of control class here has to be
// made in their switches too.
QWidget* TFormImpostazioni::CreateEditor(QWidget* row, const std::string& section, const std::string& key,
                                         SettingFieldType type) {
  // Gives a slot that marks one editor as changed, unless LoadPage is filling the page at that
  // moment. The editor is also the context of the connection, so the slot cannot outlive it.
  const auto touch = [this](QWidget* editor) {
    return [this, editor] {
      if (!loading_) editor->setProperty(kTouched, true);
    };
  };
  switch (type) {
    case SettingFieldType::Int:
    case SettingFieldType::Float: {
      // A key without a range in the program gets no limits here; for an Int, SavePage still
      // requires a 32-bit number.
      auto* edit = new TUpDownEdit(type == SettingFieldType::Float, row);
      if (const std::optional<TNumberRange> range = NumberSettingRange(section, key))
        edit->SetRange(range->Min, range->Max);
      connect(edit, &TUpDownEdit::Changed, edit, touch(edit));
      return edit;
    }
    case SettingFieldType::String:
    case SettingFieldType::CryptedString: {
      auto* edit = new QLineEdit(row);
      if (type == SettingFieldType::CryptedString) {
        edit->setEchoMode(QLineEdit::Password);
        // 42 is the character code of "*", the sign shown for each typed character.
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
      }
      connect(edit, &QLineEdit::textChanged, edit, touch(edit));
      return edit;
    }
    case SettingFieldType::Bool: {
      auto* check = new QCheckBox(row);
      connect(check, &QCheckBox::toggled, check, touch(check));
      return check;
    }
    case SettingFieldType::Date:
    case SettingFieldType::DateTime: {
      auto* date = new QDateEdit(row);
      date->setCalendarPopup(true);
      // QDateEdit by itself starts at 14 September 1752 and would move an earlier stored date up
      // to that day.
      date->setMinimumDate(QDate(1, 1, 1));
      connect(date, &QDateEdit::dateChanged, date, touch(date));
      return date;
    }
    case SettingFieldType::Directory:
    case SettingFieldType::File: {
      TButtonEdit* field = type == SettingFieldType::File ? static_cast<TButtonEdit*>(new TFileNameEdit(row))
                                                          : static_cast<TButtonEdit*>(new TDirectoryEdit(row));
      const std::string ext = config_->GetFieldAttribute(section, key, "FileExt");
      // With the attribute "pdf" the filter reads "File PDF(*.PDF)|*.pdf": a caption, a bar and
      // the pattern.
      if (type == SettingFieldType::File && !ext.empty())
        static_cast<TFileNameEdit*>(field)->SetFilter(
            Q("File " + UpperCase(ext) + "(*." + UpperCase(ext) + ")|*." + ext));
      field->StartFolder = DialogStartFolder(TDialogPurpose::Document);
      connect(field, &TButtonEdit::Changed, field, touch(field));
      return field;
    }
    case SettingFieldType::Choice:
    case SettingFieldType::FixedChoice:
    case SettingFieldType::ChoiceIndex: {
      auto* combo = new QComboBox(row);
      // A Choice also accepts a text outside its list; the other two types can just be picked from
      // it.
      combo->setEditable(type == SettingFieldType::Choice);
      const TStringList items = Choices(key);
      for (int i = 0; i < items.Count(); ++i) combo->addItem(Q(items[i]));
      // Added at the top, and only when the list does not have it already. The signals are
      // connected afterwards, so filling the box does not count as a change.
      if (const TShownChoice* shown = ShownChoice(section, key); shown && combo->findText(Q(shown->shown())) < 0)
        combo->insertItem(0, Q(shown->shown()));
      // Two signals are needed: the index changes when an item is picked, the edit text when
      // something is typed into an editable box.
      connect(combo, &QComboBox::currentIndexChanged, combo, touch(combo));
      connect(combo, &QComboBox::editTextChanged, combo, touch(combo));
      return combo;
    }
    case SettingFieldType::Color: {
      auto* color = new TColorEdit(row);
      connect(color, &TButtonEdit::Changed, color, touch(color));
      return color;
    }
    case SettingFieldType::Time:
    case SettingFieldType::None:
      break;
  }
  // No editor of its own: the stored text, read only.
  auto* shown = new QLineEdit(row);
  // No change signal is connected, and SavePage writes nothing for these two types, so the stored
  // text stays as it is. LoadPage expects a QLineEdit here.
  shown->setReadOnly(true);
  return shown;
}

// The items of a choice key: the extra ones, then the lines of "<Key>.lst" in the
// configuration folder, or beside the program when the configuration folder has none.
TStringList TFormImpostazioni::Choices(const std::string& key) {
  TStringList items;
  // The extra items come first and are not compared with the lines of the file, so a text present
  // in both appears twice.
  if (auto extra = GetExtraChoices(key))
    for (int i = 0; i < extra->Count(); ++i) items.Add((*extra)[i]);
  std::string file = config_->GetConfigFolder() + key + ".lst";
  if (!FileExists(file)) file = GetAppFolder() + "Config/" + key + ".lst";
  const TStringList lines = ReadWindows1252Lines(file);
  for (int i = 0; i < lines.Count(); ++i) items.Add(lines[i]);
  return items;
}

// Fills the editors made by BuildPage with the stored values and records in pageIndex_ which
// section they belong to; from then on SavePage can write them.
void TFormImpostazioni::LoadPage() {
  QTreeWidgetItem* node = albero_->currentItem();
  if (!node || !config_) return;
  pageIndex_ = albero_->indexOfTopLevelItem(node);
  const std::string section = config_->GetSectionName(pageIndex_);
  const TStringList keys = config_->GetSectionKeys(section);
  // Setting a value emits the same signals as typing one. While this is true the slots ignore
  // them; otherwise merely opening a page would mark its values as changed.
  loading_ = true;
  for (int i = 0; i < keys.Count(); ++i) {
    const std::string& key = keys[i];
    QWidget* editor = Editor(key);
    if (!editor) continue;
    switch (config_->GetFieldType(section, key)) {
      case SettingFieldType::Int:
        // NumberInUse may mark the editor as changed itself; the signal from SetText, ignored
        // while loading, does not alter that.
        static_cast<TUpDownEdit*>(editor)->SetText(QString::number(NumberInUse(editor, section, key)));
        break;
      case SettingFieldType::Float:
        static_cast<TUpDownEdit*>(editor)->SetText(Q(FloatToText(config_->ReadFloat(section, key, 0))));
        break;
      case SettingFieldType::String:
        static_cast<QLineEdit*>(editor)->setText(Q(ShownValue(section, key, config_->ReadString(section, key, ""))));
        break;
      case SettingFieldType::CryptedString:
        static_cast<QLineEdit*>(editor)->setText(Q(config_->ReadCrypted(section, key, "")));
        break;
      case SettingFieldType::Directory:
      case SettingFieldType::File:
        static_cast<TButtonEdit*>(editor)->SetText(Q(config_->ReadString(section, key, "")));
        break;
      case SettingFieldType::Bool:
        static_cast<QCheckBox*>(editor)->setChecked(config_->ReadBool(section, key, false));
        break;
      case SettingFieldType::Date:
      case SettingFieldType::DateTime: {
        // A text that is no date leaves the picker at its own date; it is written only when
        // the user picks one.
        TDateTime date = 0;
        // A key that is absent reads as 1 January 1899, put through the same regional text form
        // that SavePage writes.
        if (TryRegionalDateText(config_->ReadString(section, key, RegionalDateText(EncodeDate(1899, 1, 1))), date))
          static_cast<QDateEdit*>(editor)->setDate(ToQDate(date));
        break;
      }
      case SettingFieldType::Choice: {
        auto* combo = static_cast<QComboBox*>(editor);
        const QString text = Q(ShownValue(section, key, config_->ReadString(section, key, "")));
        // The order matters: for a text not in the list the index becomes -1, which empties the
        // edit field, and setEditText then puts the stored text back.
        combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
        combo->setEditText(text);
        break;
      }
      case SettingFieldType::FixedChoice: {
        auto* combo = static_cast<QComboBox*>(editor);
        // Upper and lower case are not told apart here. A text not in the list leaves the box
        // blank but unmarked, so the stored value stays until the user picks an item.
        combo->setCurrentIndex(combo->findText(Q(config_->ReadString(section, key, "")), Qt::MatchFixedString));
        break;
      }
      case SettingFieldType::ChoiceIndex: {
        auto* combo = static_cast<QComboBox*>(editor);
        const int index = config_->ReadInteger(section, key, 0);
        // With three items the valid indexes are 0 to 2; a stored 3 selects nothing and, being
        // unmarked, is not overwritten.
        combo->setCurrentIndex(index < combo->count() ? index : -1);
        break;
      }
      case SettingFieldType::Color:
        static_cast<TColorEdit*>(editor)->SetColor(NumberInUse(editor, section, key));
        break;
      case SettingFieldType::Time:
      case SettingFieldType::None:
        static_cast<QLineEdit*>(editor)->setText(Q(config_->StoredText(section, key).value_or(std::string())));
        break;
    }
  }
  // Switched off before ShowLanguageInUse, whose selection is meant to count as a change.
  loading_ = false;
  ShowLanguageInUse(section);
}

// Gives the number to show for an Int or Color key. A stored text that is no number falls back to
// the value in use in the comparison, so the two are equal and the editor is not marked; a stored
// 500 that the program uses as 100 shows 100 and is marked.
int TFormImpostazioni::NumberInUse(QWidget* editor, const std::string& section, const std::string& key) {
  const std::optional<int> used = NumberSettingInUse(*config_, section, key);
  // A key for which the program reports no number in use is shown as stored, or as 0 when absent.
  if (!used) return config_->ReadInteger(section, key, 0);
  // A stored number the program does not use as it stands (out of its range) is written as it is
  // used once the page is left or confirmed.
  if (const std::optional<std::string> stored = config_->StoredText(section, key);
      stored && StrToIntDef(*stored, *used) != *used)
    editor->setProperty(kTouched, true);
  // The mark above is set directly on the property, because LoadPage is running and the slots
  // would ignore it.
  return *used;
}

void TFormImpostazioni::ShowLanguageInUse(const std::string& section) {
  // A language chosen from the main window's menu is in use without being saved: the page
  // shows it, as a change that confirming writes.
  auto* combo = qobject_cast<QComboBox*>(Editor("Lingua"));
  if (!combo || !SameText(section, "Interfaccia") || ProgramSettings.Lingua.empty()) return;
  const int index = combo->findText(Q(ProgramSettings.Lingua), Qt::MatchFixedString);
  // If the language is already selected Qt emits no signal and the editor stays unmarked, so
  // nothing is written without need.
  if (index >= 0) combo->setCurrentIndex(index);
}

// Writes the marked editors of the page in pageIndex_ and returns true when all went through. A
// failure does not stop the loop: the other values are still stored and the first problem is kept
// to be told afterwards. The tree handler and ConfirmClick stay on the page when this gives false.
bool TFormImpostazioni::SavePage() {
  // With no page loaded there is nothing to lose, so leaving is allowed; this is also the case for
  // the first selection after opening.
  if (!config_ || pageIndex_ < 0 || !albero_->currentItem()) return true;
  // The section comes from pageIndex_, not from the current tree item, which is already the new
  // one when the tree handler calls.
  const std::string section = config_->GetSectionName(pageIndex_);
  const TStringList keys = config_->GetSectionKeys(section);
  bool ok = true;
  std::string tooLong;  // the caption of a text too long to be stored
  std::string refusal;  // the first refusal of a value that names no number or no key
  int seedError = 0;  // why the random file that enciphers a password could not be read
  int writeError = 0;  // why the first value not stored was not written, when it was a write
  QWidget* refused = nullptr;
  for (int i = 0; i < keys.Count(); ++i) {
    const std::string& key = keys[i];
    QWidget* editor = Editor(key);
    // A hot key read from the file that names no key is refused as a typed one is.
    if (!editor || !(editor->property(kTouched).toBool() || NamesNoHotKey(section, key, editor))) continue;
    const std::string caption = config_->GetKeyCaption(section, key);
    const auto writeText = [&](const std::string& text) {
      // The length is checked on the text as shown, before StoredValue swaps in a marker. A text
      // that does not fit is not passed on; its caption is kept for the message.
      if (FitsStoredValue(text)) return config_->WriteString(section, key, StoredValue(section, key, text));
      if (tooLong.empty()) tooLong = caption;
      return false;
    };
    // Refuses the value, the first refusal to be told.
    const auto refuse = [&](std::string why) {
      // The message and the editor are kept together, so the focus later goes to the very field
      // the message names.
      if (refusal.empty()) {
        refusal = std::move(why);
        refused = editor;
      }
      return false;
    };
    bool written = true;
    switch (config_->GetFieldType(section, key)) {
      case SettingFieldType::Int: {
        const TNumberRange range = IntegerRange(section, key);
        const std::optional<int> value = NumberOfText(static_cast<TUpDownEdit*>(editor)->Text(), range);
        // Text, not the range of the control, decides here: an empty box or a number outside the
        // limits is refused with both limits in the message, and the old value stays in the
        // configuration.
        written = value ? config_->WriteInteger(section, key, *value)
                        : refuse(TranslateFormat("Messages.ValoreFuoriIntervallo",
                                                 "Il valore di \"{0}\" deve essere un numero intero da {1} a {2}.",
                                                 {caption, std::to_string(range.Min), std::to_string(range.Max)}));
        break;
      }
      case SettingFieldType::Float:
        written = config_->WriteFloat(section, key,
                                      StrToFloatDef(S(WithoutBlanks(static_cast<TUpDownEdit*>(editor)->Text())), 0));
        break;
      case SettingFieldType::String: {
        const std::string text = S(static_cast<QLineEdit*>(editor)->text());
        written = !NamesNoHotKey(section, key, editor)
                      ? writeText(text)
                      : refuse(TranslateFormat("Messages.TastoRapidoNonValido",
                                               "Il valore di \"{0}\" non indica alcun tasto: si scrive ad esempio "
                                               "Ctrl+F8, Shift+Alt+A oppure (None).",
                                               {caption}));
        break;
      }
      case SettingFieldType::CryptedString:
        written = config_->WriteCrypted(section, key, S(static_cast<QLineEdit*>(editor)->text()));
        // Tells an unreadable random file apart from a failed write of the settings; a 0 here
        // leaves the failure to the general message at the end.
        if (!written && seedError == 0) seedError = RandomDataFileReadError(config_->GetSeedFile());
        break;
      case SettingFieldType::Directory:
      case SettingFieldType::File:
        written = writeText(S(static_cast<TButtonEdit*>(editor)->Text()));
        break;
      case SettingFieldType::Bool:
        written = config_->WriteBool(section, key, static_cast<QCheckBox*>(editor)->isChecked());
        break;
      case SettingFieldType::Date:
      case SettingFieldType::DateTime: {
        const QDate d = static_cast<QDateEdit*>(editor)->date();
        // Stored in the regional text form that LoadPage reads back with TryRegionalDateText.
        written = config_->WriteString(section, key, RegionalDateText(EncodeDate(d.year(), d.month(), d.day())));
        break;
      }
      case SettingFieldType::Choice:
      case SettingFieldType::FixedChoice:
        // writeText puts a stored marker in place of its display text, so picking "Default" for
        // ReportPdf does not store that word.
        written = writeText(S(static_cast<QComboBox*>(editor)->currentText()));
        break;
      case SettingFieldType::ChoiceIndex:
        written = config_->WriteInteger(section, key, static_cast<QComboBox*>(editor)->currentIndex());
        break;
      case SettingFieldType::Color:
        written = config_->WriteInteger(section, key, static_cast<TColorEdit*>(editor)->Color());
        break;
      case SettingFieldType::Time:
      case SettingFieldType::None:
        break;
    }
    // A stored value is not written again on the next attempt. With two changes of which one is
    // refused, the good one is cleared now and just the other is tried once more after the user
    // has mended it.
    if (written) editor->setProperty(kTouched, false);
    // Read at once: a refusal or a value too long is told by a box of its own before this reason.
    if (!written && writeError == 0) writeError = errno;
    // The new result stands first but both are plain values; one failure keeps ok false for the
    // rest of the loop.
    ok = written && ok;
  }
  // One message at most is shown, in this order: a refused value, a text too long, an unreadable
  // random file, a failed write. After mending the first, the next attempt tells the one that
  // remains.
  if (!refusal.empty()) {
    ShowErrorMessage(refusal, Translate("Messages.TtlErrore", "Errore"));
    refused->setFocus();
  } else if (!ok && !tooLong.empty())
    ShowErrorMessage(TranslateFormat("Messages.ImpostazioneTroppoLunga",
                                     "Il valore di \"{0}\" \xC3\xA8 troppo lungo: un'impostazione tiene al massimo {1} "
                                     "caratteri.",
                                     {tooLong, std::to_string(TIniFile::kMaxValueLength)}),
                     Translate("Messages.TtlErrore", "Errore"));
  else if (!ok && seedError != 0)
    ShowErrorMessage(TranslateFormat("Messages.PasswordNonSalvata",
                                     "Impossibile salvare la password: il file {0} non pu\xC3\xB2 essere letto ({1}).",
                                     {config_->GetSeedFile(), SystemErrorText(seedError)}),
                     Translate("Messages.TtlErrore", "Errore"));
  else if (!ok)
    ShowErrorMessage(SettingsNotSavedText(config_->GetIniFileName(), writeError),
                     Translate("Messages.TtlErrore", "Errore"));
  return ok;
}

void TFormImpostazioni::ConfirmClick() {
  // The pages left earlier were saved at that time, so just the current one is still to be
  // written. When that fails the window stays open with its values.
  if (SavePage()) done(1);
}

// Puts back the settings as they were when the window opened, including those of pages already
// written on being left, and closes with result 2 whether or not that succeeded.
void TFormImpostazioni::reject() {
  if (config_ && !config_->RestoreSettings()) {
    ShowErrorMessage(TranslateFormat("Messages.ImpostazioniNonRipristinate",
                                     "Impossibile ripristinare le impostazioni nel file {0}; la copia resta in {1}.",
                                     {config_->GetIniFileName(), config_->BackupFileName()}),
                     Translate("Messages.TtlErrore", "Errore"));
    config_ = nullptr;  // the backup stays for the user
  }
  done(2);
}

// Both ways out pass here, so the backup is removed after a confirmation as well as after a
// restored cancel. A null config_ skips the removal, which reject uses to keep the copy when
// restoring failed.
void TFormImpostazioni::done(int result) {
  if (config_) config_->DeleteBackup();
  TModalForm::done(result);
}

TFormImpostazioni* CreateSettingsDialog() { return CreateForm<TFormImpostazioni>(); }

}  // namespace ravelo
