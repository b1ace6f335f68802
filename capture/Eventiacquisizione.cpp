/*
 * Builds the dialog that sets what triggers a capture (a timer, mouse events, key events) or when
 * a scheduled one runs; an opening shows just one of the two tabs. EditCaptureSettings and
 * EditSchedule choose the tab, fill its controls and run the dialog. The matching button reads the
 * controls back, into the caller's settings or into a schedule file, and closes with 1, while
 * Annulla closes with 2. The date and time fields hold typed text unread for a while, so
 * BtnSchedulaClick must ask them for a refusal before it has them interpret that text.
 */
#include "capture/Eventiacquisizione.h"

#include <QCheckBox>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolTip>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

#include "capture/Schedulatore.h"
#include "catalog/Classiappoggio.h"
#include "controls/PngButton.h"
#include "controls/SpinEdit.h"
#include "foundation/Clock.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportlanguage.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportlanguage.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

// The code of the first entry of kMouseBoxes; a box's code is this plus its index, so
// ChkMiddleMouseDown at index 6 is 519. Reordering the table would change the meaning of stored
// lists.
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

// The options sit in a panel of their own, beside the check box and not under it, so that
// ApplyEnabling can disable them all at once and leave the box itself clickable.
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

// Date-times count days from 30 December 1899, the earliest date the date edits offer and shown
// as no date.
const QDate kDayZero(1899, 12, 30);

// The fraction of a date-time is its time of day and is dropped: 2.75 gives 1 January 1900. Floor,
// unlike a plain cast, also sends -0.25 to the day before day zero.
QDate DateOf(TDateTime value) { return kDayZero.addDays(static_cast<qint64>(std::floor(value))); }
// The inverse of DateOf for whole days; day zero itself gives 0, the value stored for no date.
TDateTime DateTimeOf(const QDate& date) { return static_cast<TDateTime>(kDayZero.daysTo(date)); }

// Shows under a date or time field why the text left in it was not taken, after the click that
// took the focus away, which would close it at once.
void SayWhyRefused(QWidget* field, const QString& reason) {
  // The field is the timer's context object, so nothing runs if it is destroyed before the event
  // loop gets to the call.
  QTimer::singleShot(0, field, [field, reason] {
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), reason, field);
  });
}

// The keys that edit a text, as in a plain edit: printable ones, and those that delete or move
// the cursor (Ctrl+A is taken apart).
bool IsTextEditingKey(const QKeyEvent* event) {
  // Shift makes capitals and selections and the keypad flag comes with keypad digits, so neither
  // disqualifies a key. With Ctrl, Alt or another modifier the key is a command and is left to the
  // field.
  const Qt::KeyboardModifiers others = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  if (others) return false;
  switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    default:
      // Up and Down carry no text and Return carries a control character, so they fail this test
      // and still reach the field, which steps or reads its value.
      return !event->text().isEmpty() && event->text().front().isPrint();
  }
}

}  // namespace

// What the schedule's date and time fields share. Qt's date and time fields edit section by
// section: a separator key jumps to the next section, a digit overwrites in place, and a cursor
// moved to another section or the field left puts back the last value while the text is none,
// so "10:12:30" typed over the whole text loses its hour and "25:99:00" is dropped unseen. Here
// the text is edited as in a plain edit, unseen by the field until it reads it (Return, leaving
// it, "Schedula"); a double-click selects it whole, so that what is typed next replaces it; and a
// text that is no value stays as typed, with the reason shown, for "Schedula" to refuse.
template <class Field>
class TTypedScheduleField : public Field {
 public:
  explicit TTypedScheduleField(QWidget* parent) : Field(parent) {
    // Without keyboard tracking the field does not announce a new value for each key typed, only
    // once the text has been read.
    this->setKeyboardTracking(false);
    this->lineEdit()->installEventFilter(this);
  }
  // Why the text in the field is no value; empty when it is one.
  virtual QString Refusal() const = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    QLineEdit* text = this->lineEdit();
    if (IsTextEditingKey(event) || event->matches(QKeySequence::SelectAll)) {
      // The field follows its line edit through signals. With these blocked the text changes but
      // the field neither reinterprets it nor moves its section, and its value stays the former
      // one until interpretText.
      const QSignalBlocker unseen(text);
      if (event->matches(QKeySequence::SelectAll))
        text->selectAll();
      else
        text->event(event);
      event->accept();
      return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The field would answer Return by reading the text and putting a value in its place. Stopping
    // here keeps the unreadable text on show, and accepting the event keeps the key from going on
    // to the dialog.
    if (enter && !Refusal().isEmpty()) {
      SayWhyRefused(this, Refusal());
      event->accept();
      return;
    }
    Field::keyPressEvent(event);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The double-click lands on the inner line edit, not on this widget, hence the filter.
    // Returning true stops the line edit's own handling, which would select one word instead of
    // the whole text.
    if (watched == this->lineEdit() && event->type() == QEvent::MouseButtonDblClick) {
      this->lineEdit()->selectAll();
      return true;
    }
    return Field::eventFilter(watched, event);
  }
  void focusOutEvent(QFocusEvent* event) override {
    // Asked before the base handler runs, because that handler may replace the text with the last
    // value and the reason would be lost.
    const QString reason = Refusal();
    if (reason.isEmpty()) {
      // The typing went unseen by the field, so it is made to read the text before focus goes.
      this->interpretText();
      Field::focusOutEvent(event);
      return;
    }
    // The base handler must still run for the loss of focus, so the typed text is saved around it
    // and put back with signals blocked. From then on the text and the field's value differ, and
    // Refusal, which looks at the text, is what tells.
    const QString typed = this->lineEdit()->text();
    Field::focusOutEvent(event);
    const QSignalBlocker unseen(this->lineEdit());
    this->lineEdit()->setText(typed);
    SayWhyRefused(this, reason);
  }
};

// A date field whose lowest date shows blank (no date): its calendar opens at today's month
// while it is blank, and it takes the usual typed forms of a date.
class TScheduleDateEdit : public TTypedScheduleField<QDateEdit> {
 public:
  explicit TScheduleDateEdit(QWidget* parent) : TTypedScheduleField(parent) {
    setMinimumDate(kDayZero);
    // A single blank, because Qt takes an empty special text as having none and would then show 30
    // December 1899.
    setSpecialValueText(QStringLiteral(" "));
    setCalendarPopup(true);
  }
  QString Refusal() const override {
    // A blank text passes: Parse returns a null date for it, which is a result, and no result at
    // all only for text that is not a date. The message shows today's date as the example to copy.
    if (Parse(lineEdit()->text())) return {};
    return QString::fromStdString(TranslateFormat(
        "Messages.DataNonValida", "\"{0}\" non è una data: scriverla come {1}.",
        {lineEdit()->text().trimmed().toStdString(), DateOf(Now()).toString(displayFormat()).toStdString()}));
  }

 protected:
  // The calendar opens (on a click of the arrow or a key) set to the field's date.
  void mousePressEvent(QMouseEvent* event) override {
    // The base handler opens the popup, so only after it can the calendar be visible and its page
    // be changed.
    QDateEdit::mousePressEvent(event);
    ShowTodayWhileBlank();
  }
  void keyPressEvent(QKeyEvent* event) override {
    TTypedScheduleField::keyPressEvent(event);
    ShowTodayWhileBlank();
  }
  // Anything may be typed on the way to a date ("1.2.20" on the way to "1.2.2027" is one too).
  QValidator::State validate(QString& input, int&) const override {
    return Parse(input) ? QValidator::Acceptable : QValidator::Intermediate;
  }
  QDateTime dateTimeFromText(const QString& text) const override {
    const auto parsed = Parse(text);
    // Blank text parses to a null date and becomes the minimum, which the field displays as blank
    // again.
    return QDateTime(parsed && parsed->isValid() ? *parsed : minimumDate(), QTime(0, 0));
  }

 private:
  void ShowTodayWhileBlank() {
    QCalendarWidget* calendar = calendarWidget();
    // A field that holds a real date keeps its own month; without a date the calendar would open
    // in December 1899.
    if (!calendar || !calendar->isVisible() || date() != minimumDate()) return;
    const QDate today = DateOf(Now());
    // Only the page moves, not the selected date, so closing the calendar without a choice leaves
    // the field blank.
    calendar->setCurrentPage(today.year(), today.month());
  }
  std::optional<QDate> Parse(const QString& text) const { return ParseTypedDate(text, displayFormat()); }
};

// The start time field: it takes a time typed whole over its text ("10:12:30", "10:12",
// "10.12.30").
class TScheduleTimeEdit : public TTypedScheduleField<QTimeEdit> {
 public:
  explicit TScheduleTimeEdit(QWidget* parent) : TTypedScheduleField(parent) {
    setDisplayFormat(QStringLiteral("HH:mm:ss"));
  }
  QString Refusal() const override {
    if (ParseTypedTime(lineEdit()->text())) return {};
    return QString::fromStdString(TranslateFormat("Messages.OraNonValida",
                                                  "\"{0}\" non è un'ora: scriverla come {1}.",
                                                  {lineEdit()->text().trimmed().toStdString(),
                                                   QTime(10, 30).toString(displayFormat()).toStdString()}));
  }

 protected:
  QValidator::State validate(QString& input, int&) const override {
    return ParseTypedTime(input) ? QValidator::Acceptable : QValidator::Intermediate;
  }
  QDateTime dateTimeFromText(const QString& text) const override {
    const auto parsed = ParseTypedTime(text);
    // A time edit holds a full date-time inside, so the date part is carried over unchanged. Text
    // that is no time falls back to the current time of the field, unlike a date, which falls back
    // to none.
    return QDateTime(date(), parsed ? *parsed : time());
  }
};

namespace {

TScheduleDateEdit* DateEdit(QWidget* parent, const char* name) {
  auto* edit = new TScheduleDateEdit(parent);
  edit->setObjectName(name);
  return edit;
}

TPNGButton* PictureButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* button = new TPNGButton(parent);
  SetUpDialogButton(button, name, caption, hint);
  return button;
}

// The codes of the list up to its terminator, at most `count` of them.
std::vector<std::int32_t> CodesOf(const std::vector<std::int32_t>& list, std::size_t count) {
  std::vector<std::int32_t> codes;
  // The first negative code ends the list, and the count bounds one that has no terminator: {513,
  // 516, -1, 520} gives 513 and 516.
  for (std::size_t i = 0; i < list.size() && i < count && list[i] >= 0; ++i) codes.push_back(list[i]);
  return codes;
}

}  // namespace

TFormEventiAcquisizione::TFormEventiAcquisizione(QWidget* owner)
    : TModalForm(owner), pages_(new QTabWidget(this)) {
  setObjectName("FormEventiAcquisizione");
  setWindowTitle(QStringLiteral("Imposta Eventi Acquisizione"));
  pages_->setObjectName("Pages");
  tabEventi_ = new QWidget(pages_);
  tabEventi_->setObjectName("TabEventi");
  pages_->addTab(tabEventi_, QStringLiteral("Eventi"));
  BuildEventsTab(tabEventi_);
  tabSchedulazione_ = new QWidget(pages_);
  tabSchedulazione_->setObjectName("TabSchedulazione");
  pages_->addTab(tabSchedulazione_, QStringLiteral("Schedulazione"));
  BuildScheduleTab(tabSchedulazione_);

  btnAnnulla_ = PictureButton(this, "BtnAnnulla", QStringLiteral("Annulla"),
                              QStringLiteral("Chiude la finestra, senza effettuare modifiche."));
  btnConferma_ = PictureButton(this, "BtnConferma", QStringLiteral("Avvia"),
                               QStringLiteral("Salva i dati immessi nell'allegato."));
  btnSchedula_ = PictureButton(this, "BtnSchedula", QStringLiteral("Schedula"),
                               QStringLiteral("Schedula la cattura con i parametri indicati"));
  connect(btnConferma_, &TPNGButton::clicked, this, &TFormEventiAcquisizione::BtnConfermaClick);
  connect(btnSchedula_, &TPNGButton::clicked, this, &TFormEventiAcquisizione::BtnSchedulaClick);
  // 2 tells a cancelled dialog from a confirmed one, which closes with 1; neither the settings nor
  // the schedule file is touched on this path.
  connect(btnAnnulla_, &TPNGButton::clicked, this, [this] { done(2); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  QWidget* bar = CreateButtonBar(this, btnConferma_, btnAnnulla_);
  // Puts the third button second in the bar. The cast relies on CreateButtonBar giving its bar a
  // QHBoxLayout. ShowOnlyTab later hides either this button or btnConferma_.
  static_cast<QHBoxLayout*>(bar->layout())->insertWidget(1, btnSchedula_);
  layout->addWidget(bar);
  resize(342, 468);
  BindPlacement();
  // The boxes start unticked and have sent no toggled signal yet, so the option panels must be
  // disabled by hand once.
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
  // Filled in table order, which GetMouseEvents and LoadCaptureSettings rely on to turn an index
  // into a code and back.
  for (const TMouseBox& box : kMouseBoxes)
    mouseBoxes_.push_back(CheckBox(pnlMouse_, box.name, QString::fromUtf8(box.caption)));
  auto* grid = new QGridLayout(pnlMouse_);
  // Left to right: left, middle and right button; the codes go left, right, middle.
  const std::pair<const char*, const char*> columns[] = {
      {"LblSinistro", "Pulsante sinistro"}, {"LblCentrale", "Pulsante centrale"}, {"LblDestro", "Pulsante destro"}};
  // The first box of each visible column, each followed by its two companions. Column 1, the
  // middle button, starts at box 6, so its last row shows box 8, ChkMiddleMouseDouble, whose code
  // is 521.
  const int firstBoxOfColumn[] = {0, 6, 3};
  for (int column = 0; column < 3; ++column) {
    grid->addWidget(Title(pnlMouse_, columns[column].first, QString::fromUtf8(columns[column].second)), 0, column);
    for (int row = 0; row < 3; ++row) grid->addWidget(mouseBoxes_[firstBoxOfColumn[column] + row], row + 1, column);
  }
  // The wheel box is last in the table and belongs to no button, so it spans the three columns
  // below them.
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

void TFormEventiAcquisizione::BuildScheduleTab(QWidget* tab) {
  auto* interval = Group(tab, "GrpIntervallo", QStringLiteral("Intervallo cattura"));
  editOraInizio_ = new TScheduleTimeEdit(interval);
  editOraInizio_->setObjectName("EditS_OraInizio");
  editNumeroScreenshots_ = new TRxSpinEdit(interval);
  editNumeroScreenshots_->setObjectName("EditS_NumeroScreenshots");
  editNumeroScreenshots_->setRange(0, kMaxScheduleShots);
  editFrequenza_ = new TRxSpinEdit(interval);
  editFrequenza_->setObjectName("EditS_Frequenza");
  editFrequenza_->setRange(kMinScheduleInterval, kMaxScheduleInterval);
  editFrequenza_->setSingleStep(100);
  editFrequenza_->setValue(1000);
  auto* grid = new QGridLayout(interval);
  grid->addWidget(Title(interval, "LblOraInizio", QStringLiteral("Ora inizio")), 0, 0);
  grid->addWidget(editOraInizio_, 0, 1);
  grid->addWidget(Title(interval, "LblNumeroAcquisizioni", QStringLiteral("Numero acquisizioni")), 1, 0);
  grid->addWidget(editNumeroScreenshots_, 1, 1);
  grid->addWidget(Title(interval, "LblFrequenza", QStringLiteral("Intervallo (ms)")), 2, 0);
  grid->addWidget(editFrequenza_, 2, 1);

  auto* plan = Group(tab, "GrpProgrammazione", QStringLiteral("Programmazione"));
  chkQuotidiano_ = CheckBox(plan, "ChkQuotidiano", QStringLiteral("Esegui in questi giorni"));
  auto* days = new QWidget(plan);
  days->setObjectName("PnlGiorni");
  auto* dayRow = new QHBoxLayout(days);
  // Sunday comes first, and the index of a box is the index of its day in TSchedule::Days; the two
  // orders must stay the same.
  const std::pair<const char*, const char*> dayBoxes[7] = {{"ChkSun", "DO"}, {"ChkMon", "LU"}, {"ChkTue", "MA"},
                                                           {"ChkWed", "ME"}, {"ChkThu", "GI"}, {"ChkFri", "VE"},
                                                           {"ChkSat", "SA"}};
  for (int d = 0; d < 7; ++d) {
    chkDays_[d] = CheckBox(days, dayBoxes[d].first, QString::fromLatin1(dayBoxes[d].second));
    dayRow->addWidget(chkDays_[d]);
  }
  chkPeriodo_ = CheckBox(plan, "ChkPeriodo", QStringLiteral("Esegui in questo periodo"));
  auto* period = new QWidget(plan);
  period->setObjectName("PnlPeriodo");
  editDataInizio_ = DateEdit(period, "EditS_DataInizio");
  editDataFine_ = DateEdit(period, "EditS_DataFine");
  auto* periodGrid = new QGridLayout(period);
  periodGrid->addWidget(Title(period, "LblDataInizio", QStringLiteral("Data inizio")), 0, 0);
  periodGrid->addWidget(editDataInizio_, 0, 1);
  periodGrid->addWidget(Title(period, "LblDataFine", QStringLiteral("Data fine")), 1, 0);
  periodGrid->addWidget(editDataFine_, 1, 1);
  auto* planColumn = new QVBoxLayout(plan);
  planColumn->addWidget(chkQuotidiano_);
  planColumn->addWidget(days);
  planColumn->addWidget(chkPeriodo_);
  planColumn->addWidget(period);
  // Ticking one mode unticks the other; both unticked is the period mode.
  connect(chkQuotidiano_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) chkPeriodo_->setChecked(false);
  });
  connect(chkPeriodo_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) chkQuotidiano_->setChecked(false);
  });

  auto* column = new QVBoxLayout(tab);
  column->addWidget(interval);
  column->addWidget(plan);
  column->addStretch();
}

// Both entry points call this before filling their controls. The visible tab decides which button
// is offered, so the events tab cannot write a schedule and the schedule tab cannot store capture
// settings.
void TFormEventiAcquisizione::ShowOnlyTab(QWidget* tab) {
  for (QWidget* page : {tabEventi_, tabSchedulazione_})
    pages_->setTabVisible(pages_->indexOf(page), page == tab);
  pages_->setCurrentWidget(tab);
  btnConferma_->setVisible(tab == tabEventi_);
  btnSchedula_->setVisible(tab == tabSchedulazione_);
}

int TFormEventiAcquisizione::EditSchedule(const TSchedule& schedule, const std::string& path) {
  // Kept for BtnSchedulaClick, which writes the file while the dialog is open. The edited schedule
  // reaches the caller through that file, not through the argument.
  schedulePath_ = path;
  ShowOnlyTab(tabSchedulazione_);
  ShowSchedule(schedule);
  return ShowModalThen([](int) {});
}

void TFormEventiAcquisizione::ShowSchedule(const TSchedule& schedule) {
  editNumeroScreenshots_->setValue(schedule.NumScreens);
  editFrequenza_->setValue(schedule.Interval);
  editOraInizio_->setTime(QTime(0, 0).addSecs(SecondOfDay(schedule.StartCaptureTime)));
  editDataInizio_->setDate(DateOf(schedule.StartCaptureDate));
  // The stored end is the first day after the period, so a day is taken off to show the last one:
  // 5 shows 3 January 1900, day 4. Below 1 there is no end and the field goes blank.
  editDataFine_->setDate(schedule.StopCaptureDate >= 1 ? DateOf(schedule.StopCaptureDate - 1) : kDayZero);
  chkQuotidiano_->setChecked(schedule.CaptureDaily);
  // Set as the opposite of the daily box, so exactly one of the two is ticked when the dialog
  // opens, whatever the handlers did in between.
  chkPeriodo_->setChecked(!schedule.CaptureDaily);
  for (int d = 0; d < 7; ++d) chkDays_[d]->setChecked(schedule.Days[d]);
}

TSchedule TFormEventiAcquisizione::ScheduleOfControls() const {
  TSchedule schedule;
  schedule.NumScreens = editNumeroScreenshots_->value();
  schedule.Interval = editFrequenza_->value();
  // Stored as a fraction of a day: 06:00:00 is 21600 seconds, or 0.25.
  schedule.StartCaptureTime = QTime(0, 0).secsTo(editOraInizio_->time()) / 86400.0;
  schedule.StartCaptureDate = DateTimeOf(editDataInizio_->date());
  // The period ends before the day after its last day, so that the whole last day counts.
  const QDate end = editDataFine_->date();
  // A blank end is stored as 0 and not 1, which keeps "no end" apart from a date. Otherwise the
  // reverse of ShowSchedule: day 4 is stored as 5.
  schedule.StopCaptureDate = end == kDayZero ? 0 : DateTimeOf(end) + 1;
  schedule.CaptureDaily = chkQuotidiano_->isChecked();
  for (int d = 0; d < 7; ++d) schedule.Days[d] = chkDays_[d]->isChecked();
  return schedule;
}

void TFormEventiAcquisizione::BtnSchedulaClick() {
  // A number still being typed counts, brought into its field's range.
  for (TRxSpinEdit* edit : {editNumeroScreenshots_, editFrequenza_}) edit->interpretText();
  // So does a time or date typed in full; one that is none is refused with its reason.
  const QString refusal = !editOraInizio_->Refusal().isEmpty()    ? editOraInizio_->Refusal()
                          : !editDataInizio_->Refusal().isEmpty() ? editDataInizio_->Refusal()
                                                                  : editDataFine_->Refusal();
  // The three fields are tested before any of them interprets its text, since interpreting would
  // swap an unreadable text for a value and hide the mistake. The first refusal in the order time,
  // start date, end date is shown, and the dialog stays open with nothing written.
  if (!refusal.isEmpty()) {
    ShowErrorMessage(refusal.toStdString(), Translate("Messages.TtlErrore", "Errore"));
    return;
  }
  // Typed text may not have been read yet, as it was edited with signals blocked.
  // ScheduleOfControls takes values and not texts, so this must come before it.
  for (QAbstractSpinBox* edit : std::initializer_list<QAbstractSpinBox*>{editOraInizio_, editDataInizio_, editDataFine_})
    edit->interpretText();
  // When the file cannot be written the dialog stays open with its values, so the user can try
  // again or cancel; the result 1 therefore means that the schedule was written.
  if (!WriteSchedule(schedulePath_, ScheduleOfControls())) {
    ShowErrorMessage(TranslateFormat("Messages.ErroreSalvaSchedulazione",
                                     "Impossibile salvare la schedulazione nel file {0}", {schedulePath_}),
                     Translate("Messages.TtlErrore", "Errore"));
    return;
  }
  done(1);
}

// Disabling a panel does not clear it: ticks made under an unticked trigger stay, and
// BtnConfermaClick stores them along with the trigger's own off state.
void TFormEventiAcquisizione::ApplyEnabling() {
  editTempo_->setEnabled(chkTemporizzato_->isChecked());
  pnlMouse_->setEnabled(chkMouse_->isChecked());
  pnlTastiera_->setEnabled(chkTastiera_->isChecked());
}

int TFormEventiAcquisizione::EditCaptureSettings(TImpostazioniCattura& settings) {
  // The address is kept, not a copy, so the settings must live as long as the dialog can be
  // confirmed. They change only in BtnConfermaClick; cancelling leaves them as they were.
  settings_ = &settings;
  ShowOnlyTab(tabEventi_);
  LoadCaptureSettings(settings);
  return ShowModalThen([](int) {});
}

// Event boxes are ticked here but not unticked, so this counts on a form whose event boxes are
// still clear.
void TFormEventiAcquisizione::LoadCaptureSettings(const TImpostazioniCattura& settings) {
  chkTemporizzato_->setChecked(settings.Timed);
  editTempo_->setValue(settings.Interval);
  chkMouse_->setChecked(settings.Mouse);
  // A code becomes a box by subtracting the first one: 516 is box 3, ChkRightMouseDown. At most as
  // many codes are read as there are boxes, and one outside 513 to 522 is skipped.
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

// Walks the boxes in code order and closes the list with -1, the mark CodesOf stops at. With the
// first and last box ticked it gives {513, 522, -1}; with none, just {-1}.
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
  // The terminator is added even when neither box is ticked, so the list is never empty.
  codes.push_back(-1);
  return codes;
}

bool TFormEventiAcquisizione::CheckCaptureModes() {
  // Only the three triggers are looked at; the event boxes inside their panels play no part in
  // this test.
  if (chkTemporizzato_->isChecked() || chkMouse_->isChecked() || chkTastiera_->isChecked()) return true;
  ShowErrorMessage(Translate("Messages.ErroreSceltaAcquisizione", "Indicare almeno una modalità di acquisizione"),
                   Translate("Messages.TtlErrore", "Errore"));
  return false;
}

void TFormEventiAcquisizione::BtnConfermaClick() {
  // Checked first, so that a refusal leaves both the dialog and the caller's settings unchanged.
  if (!CheckCaptureModes()) return;
  // An interval still being typed counts, brought into the field's range.
  editTempo_->interpretText();
  // Null unless EditCaptureSettings opened the form; the dialog then closes with 1 and stores
  // nothing.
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
  // With no language set, the Italian captions given at construction remain.
  if (!ProgramSettings.Lingua.empty()) TranslateForm(this, ProgramSettings.Lingua);
  SetButtonGlyph(btnConferma_, "BtnConferma", 2);
  SetButtonGlyph(btnAnnulla_, "BtnAnnulla", 2);
  // This button shares the glyph of btnConferma_, as the two are not shown together.
  SetButtonGlyph(btnSchedula_, "BtnConferma", 2);
  TModalForm::showEvent(event);
}

// The whole text must fit one format, so "10:12" fails with seconds and is taken by the next as
// 10:12:00. "25:99:00" and a blank text fit none and give no result.
std::optional<QTime> ParseTypedTime(const QString& text) {
  const QString typed = text.trimmed();
  for (const QString& format : {QStringLiteral("H:m:s"), QStringLiteral("H:m"), QStringLiteral("H.m.s"),
                                QStringLiteral("H.m")}) {
    const QTime time = QTime::fromString(typed, format);
    if (time.isValid()) return time;
  }
  return std::nullopt;
}

std::optional<QDate> ParseTypedDate(const QString& text, const QString& ownFormat) {
  const QString typed = text.trimmed();
  // Three outcomes to keep apart: a null date means left blank on purpose, a valid date is what
  // was typed, and nullopt means unreadable. Callers must test the optional first and the date
  // after it.
  if (typed.isEmpty()) return QDate();
  // The field's own format goes first, so a text that several forms could read is taken the way
  // the field displays it.
  for (const QString& format : {ownFormat, QStringLiteral("d/M/yyyy"), QStringLiteral("d.M.yyyy"),
                                QStringLiteral("d-M-yyyy"), QStringLiteral("yyyy-M-d"), QStringLiteral("d/M/yy"),
                                QStringLiteral("d.M.yy"), QStringLiteral("d-M-yy")}) {
    QDate date = QDate::fromString(typed, format);
    if (!date.isValid()) continue;
    // The format decides, not the date: "1/2/27" read as d/M/yy is 1 February 1927 and becomes
    // 2027, while a year typed with four digits is left alone.
    if (!format.contains(QLatin1String("yyyy"))) date = date.addYears(100);  // "yy" reads 19yy
    // Day zero stands for no date, so it and earlier dates are not accepted as typed ones; the
    // search goes on with the next format.
    if (date > kDayZero) return date;
  }
  return std::nullopt;
}

TFormEventiAcquisizione* CreateFormEventiAcquisizione() { return CreateForm<TFormEventiAcquisizione>(); }

}  // namespace ravelo
