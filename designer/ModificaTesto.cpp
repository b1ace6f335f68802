/*
 * Builds two modal text editors on one shared layout of tool bar, memo, preview and button row.
 * Execute loads the input into the widgets and the working font, and then runs the dialog. Signal
 * handlers change that state and redraw the preview while the user edits. Confirming fills result_
 * and then calls accept(), whose finished signal hands the result to the caller, while cancelling
 * leaves the caller with null. The first dialog applies styles and alignment to the whole text,
 * and the second writes them into the text as tags around the selection.
 */
#include "designer/ModificaTesto.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/Colors.h"
#include "controls/Memo.h"
#include "designer/Oggetto.h"
#include "foundation/Settings.h"
#include "renderers/RendererWidget.h"
#include "renderers/TilePanel.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportlanguage.h"

namespace ravelo {
namespace {

// These are the numbers TEditedText::Alignment carries. Centre comes last here, although its
// button stands between the other two on the tool bar.
constexpr int kLeft = 0, kRight = 1, kCentre = 2;

// The object name is set for lookups such as findChild. A checkable button keeps its pressed state
// between clicks, and a plain one only fires.
QToolButton* BarButton(QToolBar* bar, const char* name, const QString& text, bool checkable) {
  auto* button = new QToolButton(bar);
  button->setObjectName(name);
  button->setText(text);
  button->setCheckable(checkable);
  button->setAutoRaise(true);
  bar->addWidget(button);
  return button;
}

// The pointers are borrowed: Qt's parent widgets own everything here, so the struct can be dropped
// once the constructor has copied what it needs.
struct TDialogParts {
  QToolBar* bar;
  QPlainTextEdit* memo;
  QWidget* previewPanel;
  QHBoxLayout* buttons;
  QPushButton* confirm;
  QPushButton* cancel;
};

// The layout both text dialogs share: tool bar, memo, preview under a splitter, buttons.
TDialogParts CreateDialogParts(TModalForm* form) {
  // The memo, the preview and the splitter start without a parent and get one when they are added
  // to the splitter or the form's layout. The button row is left empty, so that a dialog can put
  // its own widgets in before FinishButtonRow closes it.
  form->setWindowTitle(QStringLiteral("Modifica Testo"));
  form->resize(466, 336);
  TDialogParts parts{};
  parts.bar = new QToolBar(form);
  parts.bar->setObjectName("BarraPulsanti");
  parts.memo = new TMemo;
  parts.memo->setObjectName("EditTesto");
  auto* preview = new QWidget;
  preview->setObjectName("PnlAnteprima");
  auto* previewLayout = new QVBoxLayout(preview);
  previewLayout->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(QStringLiteral(" Anteprima"));
  title->setObjectName("TtlAnteprima");
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  previewLayout->addWidget(title);
  parts.previewPanel = preview;
  auto* splitter = new QSplitter(Qt::Vertical);
  splitter->setObjectName("RxSplitter1");
  splitter->addWidget(parts.memo);
  splitter->addWidget(preview);
  splitter->setSizes({180, 120});
  parts.confirm = CreateDialogButton(form, "BtnConferma", QStringLiteral("Conferma"),
                                     QStringLiteral("Salva i dati immessi nell'allegato."));
  parts.confirm->setDefault(true);
  parts.cancel = CreateDialogButton(form, "BtnAnnulla", QStringLiteral("Annulla"),
                                    QStringLiteral("Chiude la finestra, senza effettuare modifiche."));
  // Cancel needs no more than reject(): result_ is filled only on confirmation, and RunForResult
  // ignores any answer but Accepted. Confirm is connected by each dialog, because the values they
  // collect differ.
  QObject::connect(parts.cancel, &QPushButton::clicked, form, &QDialog::reject);
  auto* layout = new QVBoxLayout(form);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(parts.bar);
  layout->addWidget(splitter, 1);
  parts.buttons = new QHBoxLayout;
  parts.buttons->setContentsMargins(6, 2, 6, 2);
  layout->addLayout(parts.buttons);
  return parts;
}

// Call this after the dialog's own widgets are in the row: the stretch takes the free space, so
// what was added earlier stays at the left and the two buttons go to the right.
void FinishButtonRow(const TDialogParts& parts) {
  parts.buttons->addStretch(1);
  parts.buttons->addWidget(parts.cancel);
  parts.buttons->addWidget(parts.confirm);
}

// The width is measured after the translation because the captions decide how wide the tool bar
// is. The bar is found by the object name set in CreateDialogParts and used without a null test,
// so that name must stay the same in both places.
void ShowTranslated(TModalForm* form) {
  TranslateForm(form, ProgramSettings.Lingua);
  // Never narrower than the translated tool bar: a button in its overflow menu is out of reach.
  form->setMinimumWidth(form->findChild<QToolBar*>("BarraPulsanti")->sizeHint().width());
  SetButtonGlyph(form->findChild<QPushButton*>("BtnConferma"), "BtnConferma", 2);
  SetButtonGlyph(form->findChild<QPushButton*>("BtnAnnulla"), "BtnAnnulla", 2);
}

// Runs the dialog and returns what it produced, or null if it was not accepted. The result is a
// member of the form, and the form frees itself on closing, so it is moved into a local while
// finished is being emitted and not read after exec(). The lambda holds references to this
// function's variables, which is why it must run before the function returns and is connected for
// a single shot.
std::unique_ptr<TEditedText> RunForResult(TModalForm* form, std::unique_ptr<TEditedText>& result) {
  std::unique_ptr<TEditedText> taken;
  QObject::connect(form, &QDialog::finished, form, [&](int answer) {
    if (answer == QDialog::Accepted) taken = std::move(result);
  }, Qt::SingleShotConnection);
  form->exec();
  return taken;
}

}  // namespace

// Splitting an empty string would give one empty line, so empty text is answered first with no
// lines at all. Other empty lines are kept: "a\n\nb" gives three lines and "a\n" gives two, the
// second one empty.
TStringList LinesOfText(const QString& text) {
  TStringList lines;
  if (text.isEmpty()) return lines;
  for (const QString& line : text.split('\n')) lines.Add(line.toStdString());
  return lines;
}

// The newline goes only between lines, so LinesOfText gets the same list back. The exception is a
// list holding one empty line: it becomes empty text, which reads back as no lines.
QString TextOfLines(const TStringList& lines) {
  QStringList texts;
  for (const std::string& line : lines.Texts()) texts << QString::fromStdString(line);
  return texts.join('\n');
}

TFormModificaTesto::TFormModificaTesto(QWidget* owner) : TModalForm(owner) {
  setObjectName("FormModificaTesto");
  const TDialogParts parts = CreateDialogParts(this);
  EditTesto = parts.memo;
  BtnConferma = parts.confirm;
  BtnAnnulla = parts.cancel;
  EditFontName = new QComboBox;
  EditFontName->setObjectName("EditFontName");
  EditFontName->setFixedWidth(146);
  EditFontSize = new QComboBox;
  EditFontSize->setObjectName("EditFontSize");
  EditFontSize->setEditable(true);
  EditFontSize->setFixedWidth(48);
  // The sizes are added before currentTextChanged is connected below, so filling the box does not
  // touch the font. The box is editable, and sizes outside 6 to 100 can be typed.
  for (int size = 6; size <= 100; ++size) EditFontSize->addItem(QString::number(size));
  EditFontColor = new QPushButton;
  EditFontColor->setObjectName("EditFontColor");
  EditFontColor->setFixedWidth(32);
  parts.bar->addWidget(EditFontName);
  parts.bar->addWidget(EditFontSize);
  parts.bar->addWidget(EditFontColor);
  BtnFont = BarButton(parts.bar, "BtnFont", QStringLiteral("F"), false);
  BtnGrassetto = BarButton(parts.bar, "BtnGrassetto", QStringLiteral("G"), true);
  BtnCorsivo = BarButton(parts.bar, "BtnCorsivo", QStringLiteral("C"), true);
  BtnSottolineato = BarButton(parts.bar, "BtnSottolineato", QStringLiteral("S"), true);
  parts.bar->addSeparator();
  BtnSinistra = BarButton(parts.bar, "BtnSinistra", QStringLiteral("Sx"), true);
  BtnCentro = BarButton(parts.bar, "BtnCentro", QStringLiteral("Ce"), true);
  BtnDestra = BarButton(parts.bar, "BtnDestra", QStringLiteral("Dx"), true);
  Anteprima = new QLabel;
  Anteprima->setObjectName("Anteprima");
  Anteprima->setAutoFillBackground(true);
  Anteprima->setFrameShape(QFrame::Panel);
  Anteprima->setFrameShadow(QFrame::Sunken);
  // Long lines wrap and what does not fit is cut: the preview never widens the dialog.
  Anteprima->setWordWrap(true);
  Anteprima->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  parts.previewPanel->layout()->addWidget(Anteprima);
  ChkAutoSize = new QCheckBox(QStringLiteral("Dimensione automatica"));
  ChkAutoSize->setObjectName("ChkAutoSize");
  parts.buttons->addWidget(ChkAutoSize);
  FinishButtonRow(parts);
  BindPlacement();

  // This also fills the preview at the start, when Execute puts the input into the memo.
  connect(EditTesto, &QPlainTextEdit::textChanged, this, [this] { Anteprima->setText(EditTesto->toPlainText()); });
  // The font dialog can change family, size and styles at once, so ShowFontState must bring the
  // boxes and toggle buttons back in line with font_.
  connect(BtnFont, &QToolButton::clicked, this, [this] {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font_.font, this);
    if (!ok) return;
    font_.font = chosen;
    ApplyPreview();
    ShowFontState();
  });
  // Ties a button to one QFont setter. The inner lambda copies the member pointer, since the
  // parameter is gone by the time of a click. The button already shows its new state, so only the
  // preview is refreshed.
  const auto toggle = [this](QToolButton* button, void (QFont::*set)(bool)) {
    connect(button, &QToolButton::clicked, this, [this, set](bool down) {
      (font_.font.*set)(down);
      ApplyPreview();
    });
  };
  toggle(BtnGrassetto, &QFont::setBold);
  toggle(BtnCorsivo, &QFont::setItalic);
  toggle(BtnSottolineato, &QFont::setUnderline);
  // Clicking the alignment that is already chosen releases its button and arrives with down false.
  // The alignment then stays as it was and ShowFontState presses the button again, so the three
  // act as one choice that can't be switched off.
  for (const auto& [button, alignment] : {std::pair{BtnSinistra, kLeft}, {BtnDestra, kRight}, {BtnCentro, kCentre}})
    connect(button, &QToolButton::clicked, this, [this, alignment = alignment](bool down) {
      if (down) alignment_ = alignment;
      ApplyPreview();
      ShowFontState();
    });
  // textActivated fires only on a choice by the user, so ShowFontState can set the index without
  // coming back here.
  connect(EditFontName, &QComboBox::textActivated, this, [this](const QString& name) {
    font_.font.setFamily(name);
    ApplyPreview();
  });
  // This runs on every keystroke as well as on a pick from the list: typing 12 gives size 1 and
  // then 12. Empty text, words, zero and negative numbers give 10, as QFont takes only sizes above
  // zero.
  connect(EditFontSize, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    bool ok = false;
    const int size = text.toInt(&ok);
    font_.font.setPointSize(ok && size > 0 ? size : 10);
    ApplyPreview();
  });
  connect(EditFontColor, &QPushButton::clicked, this, [this] {
    const QColor colour = QColorDialog::getColor(Qt::white, this);
    // A cancelled colour dialog returns an invalid colour, and the old one stays.
    if (!colour.isValid()) return;
    font_.color = FromQColor(colour);
    ApplyPreview();
    ShowFontState();
  });
  connect(BtnConferma, &QPushButton::clicked, this, &TFormModificaTesto::BtnConfermaClick);
}

void TFormModificaTesto::showEvent(QShowEvent* event) {
  ShowTranslated(this);
  TModalForm::showEvent(event);
}

// Call this before Execute. The alignment flag does more than grey the buttons out:
// BtnConfermaClick reads it back from BtnSinistra to decide which alignment to return.
void TFormModificaTesto::EnableStyleButtons(bool font, bool styles, bool alignment) {
  BtnFont->setEnabled(font);
  for (QToolButton* button : {BtnGrassetto, BtnCorsivo, BtnSottolineato}) button->setEnabled(styles);
  for (QToolButton* button : {BtnSinistra, BtnCentro, BtnDestra}) button->setEnabled(alignment);
}

void TFormModificaTesto::EnableStyleButtons(const TTextEditorButtons& buttons) {
  EnableStyleButtons(buttons.Font, buttons.Styles, buttons.Alignment);
}

// The font names are appended without clearing the box, which relies on a new dialog for each
// edit. The names must be in place before ShowFontState looks up the current family. The input
// alignment is kept apart from the working one, so that it can be returned unchanged.
std::unique_ptr<TEditedText> TFormModificaTesto::Execute(const TOggetto& object, const TEditedText& input) {
  for (const std::string& name : object.GetAvailableFonts()) EditFontName->addItem(QString::fromStdString(name));
  EditTesto->setPlainText(TextOfLines(input.Lines));
  font_ = input.Font;
  alignment_ = inputAlignment_ = input.Alignment;
  ApplyPreview();
  ShowFontState();
  return RunForResult(this, result_);
}

// Redraws the preview from font_ and alignment_ without changing either, so handlers set those
// first and then call this.
void TFormModificaTesto::ApplyPreview() {
  Anteprima->setFont(font_.font);
  QPalette palette = Anteprima->palette();
  palette.setColor(QPalette::WindowText, ToQColor(font_.color));
  // The label takes the background colour of input fields, so the preview looks like the memo
  // above it. It shows because the label fills its own background.
  palette.setColor(QPalette::Window, palette.color(QPalette::Base));
  Anteprima->setPalette(palette);
  // Any value other than right or centre is shown as left.
  const Qt::Alignment horizontal = alignment_ == kRight ? Qt::AlignRight : alignment_ == kCentre ? Qt::AlignHCenter : Qt::AlignLeft;
  Anteprima->setAlignment(horizontal | Qt::AlignTop);
}

// Copies the working state into the tool bar. The buttons listen to clicked, which setChecked does
// not emit, so no handler runs from here.
void TFormModificaTesto::ShowFontState() {
  EditFontColor->setStyleSheet(QStringLiteral("background-color: %1").arg(ToQColor(font_.color).name()));
  // A family the object does not offer gives index -1 and leaves the box blank, while font_ keeps
  // the family.
  EditFontName->setCurrentIndex(EditFontName->findText(font_.font.family()));
  {
    // The size box listens to every text change, so its signals are held back. A font sized in
    // pixels reports a point size of -1, and without the blocker the handler would turn that into
    // 10.
    const QSignalBlocker quiet(EditFontSize);
    EditFontSize->setCurrentText(QString::number(font_.font.pointSize()));
  }
  BtnGrassetto->setChecked(font_.font.bold());
  BtnCorsivo->setChecked(font_.font.italic());
  BtnSottolineato->setChecked(font_.font.underline());
  BtnSinistra->setChecked(alignment_ == kLeft);
  BtnDestra->setChecked(alignment_ == kRight);
  BtnCentro->setChecked(alignment_ == kCentre);
}

// The result must be complete before accept(), because RunForResult moves it out during the
// finished signal that accept() emits.
void TFormModificaTesto::BtnConfermaClick() {
  result_ = std::make_unique<TEditedText>();
  result_->Lines = LinesOfText(EditTesto->toPlainText());
  result_->Font = font_;
  // An object that takes no alignment gets back the one it gave.
  result_->Alignment = BtnSinistra->isEnabled() ? alignment_ : inputAlignment_;
  result_->AutoSize = ChkAutoSize->isChecked();
  accept();
}

TFormModificaTestoPannello::TFormModificaTestoPannello(QWidget* owner) : TModalForm(owner) {
  setObjectName("FormModificaTestoPannello");
  const TDialogParts parts = CreateDialogParts(this);
  EditTesto = parts.memo;
  BtnConferma = parts.confirm;
  BtnAnnulla = parts.cancel;
  BtnFont = BarButton(parts.bar, "BtnFont", QStringLiteral("F"), false);
  // Each row holds the address of a button member, its object name, its caption and its tag, so
  // that one loop can create the button, store it and connect it. The captions are Italian
  // initials and the tags are not: the G button writes B. These buttons are not checkable, since
  // they insert text and have no state to show.
  const std::tuple<QToolButton**, const char*, const char*, const char*> tags[] = {
      {&BtnGrassetto, "BtnGrassetto", "G", "B"},     {&BtnCorsivo, "BtnCorsivo", "C", "I"},
      {&BtnSottolineato, "BtnSottolineato", "S", "U"}, {&BtnSinistra, "BtnSinistra", "Sx", "LEFT"},
      {&BtnCentro, "BtnCentro", "Ce", "CENTER"},      {&BtnDestra, "BtnDestra", "Dx", "RIGHT"}};
  for (const auto& [button, name, caption, tag] : tags) {
    *button = BarButton(parts.bar, name, QString::fromUtf8(caption), false);
    const QString word = QString::fromUtf8(tag);
    // The word is copied into the lambda, so the button with tag B always passes "<B>" and "</B>".
    connect(*button, &QToolButton::clicked, this, [this, word] { WrapSelection("<" + word + ">", "</" + word + ">"); });
  }
  auto panel = std::make_unique<TTilePanel>();
  panel->SetTileColor(clWindow);
  panel->SetShadowSize(0);
  panel->SetDrawHintBox(false);
  panel->SetBorderSize(10);
  panel->SetBorderColor(clWindow);
  Anteprima = new TRendererWidget(std::move(panel), nullptr);
  Anteprima->setObjectName("Anteprima");
  parts.previewPanel->layout()->addWidget(Anteprima);
  FinishButtonRow(parts);
  BindPlacement();

  connect(EditTesto, &QPlainTextEdit::textChanged, this, [this] {
    // The cast holds because the constructor gave the renderer a TTilePanel. Keep the two in step
    // if the model type changes, as static_cast checks nothing at run time.
    auto& panel = static_cast<TTilePanel&>(Anteprima->Model());
    panel.SetLines(LinesOfText(EditTesto->toPlainText()));
    Anteprima->update();
  });
  connect(BtnFont, &QToolButton::clicked, this, [this] {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font_.font, this);
    if (!ok) return;
    font_.font = chosen;
    static_cast<TTilePanel&>(Anteprima->Model()).SetFont(font_);
    Anteprima->update();
  });
  // Only lines and font are collected. Alignment and AutoSize keep the defaults of TEditedText, as
  // alignment lives in the tags here.
  connect(BtnConferma, &QPushButton::clicked, this, [this] {
    result_ = std::make_unique<TEditedText>();
    result_->Lines = LinesOfText(EditTesto->toPlainText());
    result_->Font = font_;
    accept();
  });
}

void TFormModificaTestoPannello::showEvent(QShowEvent* event) {
  ShowTranslated(this);
  TModalForm::showEvent(event);
}

// With "bc" selected in "abcd" and the B tags, the text becomes "a<B>bc</B>d". With nothing
// selected, an empty pair of tags goes in at the caret. The insertion changes the memo, so the
// preview follows through textChanged.
void TFormModificaTestoPannello::WrapSelection(const QString& open, const QString& close) {
  QTextCursor cursor = EditTesto->textCursor();
  // QTextCursor puts U+2029 between paragraphs where plain text has a newline, so a selection over
  // several lines is converted before it goes back in.
  const QString selected = cursor.selectedText().replace(QChar::ParagraphSeparator, '\n');
  cursor.insertText(open + selected + close);
  // textCursor() returned a copy, so the moved cursor has to be handed back to the memo.
  EditTesto->setTextCursor(cursor);
}

std::unique_ptr<TEditedText> TFormModificaTestoPannello::Execute(const TEditedText& input) {
  font_ = input.Font;
  // The panel gets the font before the text, so the update that setPlainText sets off already
  // draws with it.
  static_cast<TTilePanel&>(Anteprima->Model()).SetFont(font_);
  EditTesto->setPlainText(TextOfLines(input.Lines));
  return RunForResult(this, result_);
}

}  // namespace ravelo
