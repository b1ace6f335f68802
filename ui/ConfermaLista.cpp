/*
 * Builds a modal dialog holding a hint, a checkable list and its buttons, and turns the ticked
 * rows into a string list. The constructor creates and wires the widgets; ShowList then fills
 * them, runs the dialog and collects the result once it closes. The single-choice flag set by
 * ShowList is read later by the click handler, so it must be in place before the dialog runs.
 */
#include "ui/ConfermaLista.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/CheckListBox.h"
#include "controls/HintBox.h"
#include "foundation/Support/Supporto.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportlanguage.h"

namespace ravelo {
namespace {

QToolButton* SpeedButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(caption);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // At least the designed size, wider when the caption in the language shown needs it.
  button->setMinimumSize(112, 25);
  return button;
}

}  // namespace

// Members initialise in declaration order, so pnlHint_ has to stay declared before hintBox_, which
// takes it as parent.
TFormConfermaLista::TFormConfermaLista(QWidget* owner)
    : TModalForm(owner), pnlHint_(new QWidget(this)), hintBox_(new THintBox(pnlHint_)), lista_(new TCheckListBox(this)) {
  setObjectName("FormConfermaLista");
  resize(347, 427);
  pnlHint_->setObjectName("PnlHint");
  pnlHint_->setMinimumHeight(81);
  hintBox_->setObjectName("HintBox");
  auto* hintLayout = new QVBoxLayout(pnlHint_);
  hintLayout->setContentsMargins(5, 5, 5, 5);
  hintLayout->addWidget(hintBox_);
  lista_->setObjectName("Lista");

  auto* options = new QWidget(this);
  options->setObjectName("PnlOpzioni");
  options->setFixedHeight(38);
  btnSelezionaTutti_ = SpeedButton(options, "BtnSelezionaTutti", QStringLiteral("Seleziona tutti"));
  btnInvertiSelezione_ = SpeedButton(options, "BtnInvertiSelezione", QStringLiteral("Inverti selezione"));
  auto* optionsLayout = new QHBoxLayout(options);
  optionsLayout->addWidget(btnSelezionaTutti_);
  optionsLayout->addWidget(btnInvertiSelezione_);
  optionsLayout->addStretch();
  connect(btnSelezionaTutti_, &QToolButton::clicked, this, [this] { SetAll(false); });
  connect(btnInvertiSelezione_, &QToolButton::clicked, this, [this] { SetAll(true); });

  btnConferma_ = CreateDialogButton(this, "BtnConferma", QStringLiteral("Conferma"), QString());
  btnAnnulla_ = CreateDialogButton(this, "BtnAnnulla", QStringLiteral("Annulla"), QString());
  btnConferma_->setDefault(true);
  // ShowList takes 1 as confirmed and every other result as not confirmed.
  connect(btnConferma_, &QPushButton::clicked, this, [this] { done(1); });
  connect(btnAnnulla_, &QPushButton::clicked, this, [this] { done(2); });

  // Under single choice, a row found unticked after a click is ticked again at once.
  connect(lista_, &TCheckListBox::ClickCheck, this, [this](int row) {
    if (singleChoice_ && !lista_->Checked(row)) lista_->SetChecked(row, true);
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pnlHint_);
  layout->addWidget(lista_, 1);
  layout->addWidget(options);
  layout->addWidget(CreateButtonBar(this, btnConferma_, btnAnnulla_));
}

void TFormConfermaLista::showEvent(QShowEvent* event) {
  for (auto [button, name] : {std::pair<QObject*, const char*>{btnConferma_, "BtnConferma"},
                              {btnAnnulla_, "BtnAnnulla"},
                              {btnSelezionaTutti_, "BtnSelezionaTutti"},
                              {btnInvertiSelezione_, "BtnInvertiSelezione"}})
    SetButtonGlyph(button, name, 2);
  // An empty Language skips this step; otherwise the captions are translated before the base class
  // handles the show.
  if (!Language.empty()) TranslateForm(this, Language);
  TModalForm::showEvent(event);
}

// With invert false every row ends up ticked; with true each row flips, so ticks on rows 0 and 2
// of four move to rows 1 and 3.
void TFormConfermaLista::SetAll(bool invert) {
  for (int i = 0; i < lista_->count(); ++i) lista_->SetChecked(i, invert ? !lista_->Checked(i) : true);
}

std::unique_ptr<TStringList> TFormConfermaLista::ShowList(const std::string& caption, const std::string& hint,
                                                          const TStringList& items, bool checkAll, bool singleChoice,
                                                          int width, int height, int hintHeight) {
  hintBox_->SetText(QString::fromStdString(hint));
  // The height asked for, more when the hint's lines need it at the dialog's width.
  pnlHint_->setMinimumHeight(hintHeight);
  singleChoice_ = singleChoice;
  // Either button could tick several rows at once, which single choice must not allow.
  btnSelezionaTutti_->setEnabled(!singleChoice);
  btnInvertiSelezione_->setEnabled(!singleChoice);
  setWindowTitle(QString::fromStdString(caption));
  resize(width, height);
  // Row i must stand for items[i], both here and when the ticks are read back, so the list has to
  // be empty when this loop starts.
  for (int i = 0; i < items.Count(); ++i) {
    lista_->AddItem(QString::fromStdString(items[i]));
    if (checkAll) lista_->SetChecked(i, true);
  }
  std::unique_ptr<TStringList> ticked;
  // Only a confirmed dialog creates the list, so confirming with nothing ticked gives an empty
  // list rather than null. With items A, B and C and the first and last ticked, the result is A
  // carrying 0 and C carrying 2.
  ShowModalThen([&](int result) {
    if (result != 1) return;
    ticked = std::make_unique<TStringList>();
    for (int i = 0; i < lista_->count(); ++i)
      if (lista_->Checked(i)) ticked->Add(items[i], std::make_unique<TOggettoIntero>(i));
  });
  return ticked;
}

TFormConfermaLista* CreateConfirmList() { return CreateForm<TFormConfermaLista>(); }

}  // namespace ravelo
