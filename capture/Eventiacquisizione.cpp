#include "capture/Eventiacquisizione.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "catalog/Classiappoggio.h"
#include "controls/PngButton.h"
#include "controls/SpinEdit.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportform.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportmsg.h"

namespace ravelo {
namespace {

constexpr std::int32_t kFirstMouseCode = 513;
constexpr std::int32_t kKeyDown = 256;
constexpr std::int32_t kKeyUp = 257;

struct TMouseBox {
  const char* name;
  const char* caption;
};

// In the order of their codes, 513 to 522.
const TMouseBox kMouseBoxes[] = {
    {"ChkLeftMouseDown", "Premuto"},   {"ChkLeftMouseUp", "Rilasciato"},   {"ChkLeftMouseDouble", "Doppio click"},
    {"ChkRightMouseDown", "Premuto"},  {"ChkRightMouseUp", "Rilasciato"},  {"ChkRightMouseDouble", "Doppio click"},
    {"ChkMiddleMouseDown", "Premuto"}, {"ChkMiddleMouseUp", "Rilasciato"}, {"ChkMiddleMouseDouble", "Doppio click"},
    {"ChkMouseWheel", "Movimento rotellina mouse"},
};

QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& caption) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  return box;
}

QGroupBox* Group(QWidget* parent, const char* name, const QString& caption) {
  auto* group = new QGroupBox(caption, parent);
  group->setObjectName(name);
  return group;
}

QLabel* Title(QWidget* parent, const char* name, const QString& caption) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  return label;
}

// A trigger's group: its check box above the panel of its options.
struct TTriggerGroup {
  QGroupBox* group;
  QCheckBox* box;
  QWidget* panel;
};

TTriggerGroup TriggerGroup(QWidget* tab, const char* groupName, const QString& title, const char* boxName,
                           const QString& caption, const char* panelName) {
  QGroupBox* group = Group(tab, groupName, title);
  QCheckBox* box = CheckBox(group, boxName, caption);
  auto* panel = new QWidget(group);
  panel->setObjectName(panelName);
  auto* column = new QVBoxLayout(group);
  column->addWidget(box);
  column->addWidget(panel);
  return {group, box, panel};
}

TPNGButton* PictureButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* button = new TPNGButton(parent);
  SetUpDialogButton(button, name, caption, hint);
  return button;
}

// The codes of the list up to its terminator, at most `count` of them.
std::vector<std::int32_t> CodesOf(const std::vector<std::int32_t>& list, std::size_t count) {
  std::vector<std::int32_t> codes;
  for (std::size_t i = 0; i < list.size() && i < count && list[i] >= 0; ++i) codes.push_back(list[i]);
  return codes;
}

}  // namespace

TFormEventiAcquisizione::TFormEventiAcquisizione(QWidget* owner)
    : TModalForm(owner), pages_(new QTabWidget(this)) {
  setObjectName("FormEventiAcquisizione");
  setWindowTitle(QStringLiteral("Imposta Eventi Acquisizione"));
  pages_->setObjectName("Pages");
  auto* tab = new QWidget(pages_);
  tab->setObjectName("TabEventi");
  pages_->addTab(tab, QStringLiteral("Eventi"));
  BuildEventsTab(tab);

  btnAnnulla_ = PictureButton(this, "BtnAnnulla", QStringLiteral("Annulla"),
                              QStringLiteral("Chiude la finestra, senza effettuare modifiche."));
  btnConferma_ = PictureButton(this, "BtnConferma", QStringLiteral("Avvia"),
                               QStringLiteral("Salva i dati immessi nell'allegato."));
  connect(btnConferma_, &TPNGButton::clicked, this, &TFormEventiAcquisizione::BtnConfermaClick);
  connect(btnAnnulla_, &TPNGButton::clicked, this, [this] { done(2); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addWidget(CreateButtonBar(this, btnConferma_, btnAnnulla_));
  resize(342, 468);
  BindPlacement();
  ApplyEnabling();
}

void TFormEventiAcquisizione::BuildEventsTab(QWidget* tab) {
  auto* timed = Group(tab, "GrpTemporizzata", QStringLiteral("Acquisizione temporizzata"));
  chkTemporizzato_ = CheckBox(timed, "ChkTemporizzato", QStringLiteral("Acquisisci ad intervalli regolari (ms)"));
  editTempo_ = new TRxSpinEdit(timed);
  editTempo_->setObjectName("EditTempoTemporizzato");
  editTempo_->setRange(500, 600000);
  editTempo_->setSingleStep(100);
  editTempo_->setValue(500);
  auto* timedRow = new QHBoxLayout(timed);
  timedRow->addWidget(chkTemporizzato_);
  timedRow->addWidget(editTempo_);

  const TTriggerGroup mouse = TriggerGroup(tab, "GrpMouse", QStringLiteral("Acquisizione mouse"), "ChkMouse",
                                           QStringLiteral("Acquisisci ad ogni evento del mouse"), "PnlMouse");
  chkMouse_ = mouse.box;
  pnlMouse_ = mouse.panel;
  for (const TMouseBox& box : kMouseBoxes)
    mouseBoxes_.push_back(CheckBox(pnlMouse_, box.name, QString::fromUtf8(box.caption)));
  auto* grid = new QGridLayout(pnlMouse_);
  // Left to right: left, middle and right button; the codes go left, right, middle.
  const std::pair<const char*, const char*> columns[] = {
      {"LblSinistro", "Pulsante sinistro"}, {"LblCentrale", "Pulsante centrale"}, {"LblDestro", "Pulsante destro"}};
  const int firstBoxOfColumn[] = {0, 6, 3};
  for (int column = 0; column < 3; ++column) {
    grid->addWidget(Title(pnlMouse_, columns[column].first, QString::fromUtf8(columns[column].second)), 0, column);
    for (int row = 0; row < 3; ++row) grid->addWidget(mouseBoxes_[firstBoxOfColumn[column] + row], row + 1, column);
  }
  grid->addWidget(mouseBoxes_.back(), 4, 0, 1, 3);

  const TTriggerGroup keys =
      TriggerGroup(tab, "GrpTastiera", QStringLiteral("Acquisizione tastiera"), "ChkTastiera",
                   QStringLiteral("Acquisisci ad ogni evento della tastiera"), "PnlTastiera");
  chkTastiera_ = keys.box;
  pnlTastiera_ = keys.panel;
  chkKeyDown_ = CheckBox(pnlTastiera_, "ChkKeyDown", QStringLiteral("Tasto premuto"));
  chkKeyUp_ = CheckBox(pnlTastiera_, "ChkKeyUp", QStringLiteral("Tasto rilasciato"));
  auto* limit = CheckBox(pnlTastiera_, "ChkLimitaCaratteri", QStringLiteral("Limita ai seguenti caratteri:"));
  editCaratteri_ = new QLineEdit(pnlTastiera_);
  editCaratteri_->setObjectName("EditCaratteri");
  editCaratteri_->setMaxLength(kMaxFilterCharacters);
  auto* keyColumn = new QVBoxLayout(pnlTastiera_);
  keyColumn->addWidget(chkKeyDown_);
  keyColumn->addWidget(chkKeyUp_);
  keyColumn->addWidget(limit);
  keyColumn->addWidget(editCaratteri_);

  auto* column = new QVBoxLayout(tab);
  column->addWidget(timed);
  column->addWidget(mouse.group);
  column->addWidget(keys.group);
  column->addStretch();
  for (QCheckBox* box : {chkTemporizzato_, chkMouse_, chkTastiera_})
    connect(box, &QCheckBox::toggled, this, &TFormEventiAcquisizione::ApplyEnabling);
}

void TFormEventiAcquisizione::ApplyEnabling() {
  editTempo_->setEnabled(chkTemporizzato_->isChecked());
  pnlMouse_->setEnabled(chkMouse_->isChecked());
  pnlTastiera_->setEnabled(chkTastiera_->isChecked());
}

int TFormEventiAcquisizione::EditCaptureSettings(TImpostazioniCattura& settings) {
  settings_ = &settings;
  LoadCaptureSettings(settings);
  return ShowModalThen([](int) {});
}

void TFormEventiAcquisizione::LoadCaptureSettings(const TImpostazioniCattura& settings) {
  chkTemporizzato_->setChecked(settings.Timed);
  editTempo_->setValue(settings.Interval);
  chkMouse_->setChecked(settings.Mouse);
  for (std::int32_t code : CodesOf(settings.MouseEvents, mouseBoxes_.size()))
    if (code >= kFirstMouseCode && code < kFirstMouseCode + static_cast<int>(mouseBoxes_.size()))
      mouseBoxes_[code - kFirstMouseCode]->setChecked(true);
  chkTastiera_->setChecked(settings.Keyboard);
  for (std::int32_t code : CodesOf(settings.KeyEvents, 2)) {
    if (code == kKeyDown) chkKeyDown_->setChecked(true);
    if (code == kKeyUp) chkKeyUp_->setChecked(true);
  }
  editCaratteri_->setText(QString::fromStdString(settings.Characters));
}

std::vector<std::int32_t> TFormEventiAcquisizione::GetMouseEvents() const {
  std::vector<std::int32_t> codes;
  for (std::size_t i = 0; i < mouseBoxes_.size(); ++i)
    if (mouseBoxes_[i]->isChecked()) codes.push_back(kFirstMouseCode + static_cast<std::int32_t>(i));
  codes.push_back(-1);
  return codes;
}

std::vector<std::int32_t> TFormEventiAcquisizione::GetKeyEvents() const {
  std::vector<std::int32_t> codes;
  if (chkKeyDown_->isChecked()) codes.push_back(kKeyDown);
  if (chkKeyUp_->isChecked()) codes.push_back(kKeyUp);
  codes.push_back(-1);
  return codes;
}

bool TFormEventiAcquisizione::CheckCaptureModes() {
  if (chkTemporizzato_->isChecked() || chkMouse_->isChecked() || chkTastiera_->isChecked()) return true;
  ShowErrorMessage(Translate("Messages.ErroreSceltaAcquisizione", "Indicare almeno una modalità di acquisizione"),
                   Translate("Messages.TtlErrore", "Errore"));
  return false;
}

void TFormEventiAcquisizione::BtnConfermaClick() {
  if (!CheckCaptureModes()) return;
  if (settings_) {
    settings_->Timed = chkTemporizzato_->isChecked();
    settings_->Interval = editTempo_->value();
    settings_->Mouse = chkMouse_->isChecked();
    settings_->MouseEvents = GetMouseEvents();
    settings_->Keyboard = chkTastiera_->isChecked();
    settings_->KeyEvents = GetKeyEvents();
    settings_->Characters = editCaratteri_->text().toStdString();
  }
  done(1);
}

void TFormEventiAcquisizione::showEvent(QShowEvent* event) {
  if (!ProgramSettings.Lingua.empty()) TranslateForm(this, ProgramSettings.Lingua);
  SetButtonGlyph(btnConferma_, "BtnConferma", 2);
  SetButtonGlyph(btnAnnulla_, "BtnAnnulla", 2);
  TModalForm::showEvent(event);
}

TFormEventiAcquisizione* CreateFormEventiAcquisizione() { return CreateForm<TFormEventiAcquisizione>(); }

}  // namespace ravelo
