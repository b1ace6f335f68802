/*
 * Tests the series dialog, the reading of typed dates, the matching of mouse and key events, and
 * the queue that turns triggers into shots. A dialog test registers its WhenModal callback first;
 * the Edit call then opens the form, the callback works on it, and the call returns 1 when
 * confirmed or 2 when cancelled. Schedules are checked by reading back the file the dialog wrote.
 * The queue tests handle events themselves, because a shot runs from the event loop and not inside
 * Trigger.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "capture/Capturethread.h"
#include "capture/Eventiacquisizione.h"
#include "capture/Keycapture.h"
#include "capture/Mousecapture.h"
#include "capture/Schedulatore.h"
#include "catalog/Classiappoggio.h"
#include "controls/SpinEdit.h"
#include "foundation/Clock.h"
#include "foundation/DateTime.h"
#include "platform/InputHook.h"
#include "tests/support/EventPump.h"
#include "tests/support/TempDir.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/ModalDriver.h"

namespace ravelo {
namespace {

using test::Child;
using test::WhenModal;

// QAbstractButton::click() presses the button without moving the keyboard focus, so a test that
// needs a field to lose the focus has to bring that about itself.
void Click(QWidget* form, const char* button) { Child<QAbstractButton>(form, button)->click(); }

// Ten boxes, matching the ten event numbers 513 to 522 that the dialog stores when they are ticked
// together.
const char* const kMouseBoxes[] = {"ChkLeftMouseDown",   "ChkLeftMouseUp",      "ChkLeftMouseDouble",
                                   "ChkRightMouseDown",  "ChkRightMouseUp",     "ChkRightMouseDouble",
                                   "ChkMiddleMouseDown", "ChkMiddleMouseUp",    "ChkMiddleMouseDouble",
                                   "ChkMouseWheel"};

TEST(SeriesDialog, SettingsRoundTripWithTheIntervalBounds) {
  struct Case {
    int typed, stored;
  };
  // One value just below the range, one inside it and one just above: 499 rises to 500, 1234
  // stays, 600001 falls to 600000.
  for (const Case& c : {Case{499, 500}, Case{1234, 1234}, Case{600001, 600000}}) {
    SCOPED_TRACE(c.typed);
    TImpostazioniCattura settings;
    WhenModal([&](QWidget* form) {
      // A first use: nothing ticked, the interval 1000, no filter; the groups disabled.
      EXPECT_EQ(Child<TRxSpinEdit>(form, "EditTempoTemporizzato")->value(), 1000);
      EXPECT_FALSE(Child<QWidget>(form, "PnlMouse")->isEnabled());
      for (const char* name : kMouseBoxes) EXPECT_FALSE(Child<QCheckBox>(form, name)->isChecked()) << name;
      Child<QCheckBox>(form, "ChkTemporizzato")->setChecked(true);
      Child<TRxSpinEdit>(form, "EditTempoTemporizzato")->setValue(c.typed);
      // The panel of mouse boxes follows its group box, so the group is ticked before the boxes
      // inside it.
      Child<QCheckBox>(form, "ChkMouse")->setChecked(true);
      EXPECT_TRUE(Child<QWidget>(form, "PnlMouse")->isEnabled());
      for (const char* name : kMouseBoxes) Child<QCheckBox>(form, name)->setChecked(true);
      // ChkTastiera is left alone, so the keyboard group stays off while one of its boxes is
      // ticked.
      Child<QCheckBox>(form, "ChkKeyUp")->setChecked(true);
      Child<QLineEdit>(form, "EditCaratteri")->setText("ab1");
      Click(form, "BtnConferma");
    });
    // The callback above runs inside this call. ASSERT stops the test here if the dialog was not
    // confirmed, since the settings would then say nothing.
    ASSERT_EQ(CreateFormEventiAcquisizione()->EditCaptureSettings(settings), 1);
    EXPECT_TRUE(settings.Timed);
    EXPECT_EQ(settings.Interval, c.stored);
    EXPECT_TRUE(settings.Mouse);
    // The event numbers come in ascending order and end with -1, the mark at which the matching
    // functions stop reading.
    EXPECT_EQ(settings.MouseEvents, (std::vector<std::int32_t>{513, 514, 515, 516, 517, 518, 519, 520, 521, 522, -1}));
    EXPECT_FALSE(settings.Keyboard);  // the boxes count even when their group is off
    EXPECT_EQ(settings.KeyEvents, (std::vector<std::int32_t>{257, -1}));
    EXPECT_EQ(settings.Characters, "ab1");

    // Reopened, the dialog shows the last series; "Annulla" changes nothing.
    const TImpostazioniCattura before = settings;
    WhenModal([](QWidget* form) {
      EXPECT_TRUE(Child<QCheckBox>(form, "ChkMouseWheel")->isChecked());
      EXPECT_TRUE(Child<QCheckBox>(form, "ChkKeyUp")->isChecked());
      EXPECT_FALSE(Child<QCheckBox>(form, "ChkKeyDown")->isChecked());
      EXPECT_FALSE(Child<QWidget>(form, "PnlTastiera")->isEnabled());
      // Gives "Annulla" a change to discard: settings.Mouse is true and has to stay true.
      Child<QCheckBox>(form, "ChkMouse")->setChecked(false);
      Click(form, "BtnAnnulla");
    });
    EXPECT_EQ(CreateFormEventiAcquisizione()->EditCaptureSettings(settings), 2);
    EXPECT_EQ(settings.Mouse, before.Mouse);
    EXPECT_EQ(settings.Interval, before.Interval);
  }
}

// Types into a field key by key, as a user would.
void Type(QAbstractSpinBox* edit, const QString& text) {
  for (QChar c : text) {
    // A digit maps to its Qt key, so '7' becomes Qt::Key_0 + 7; another character passes its own
    // code as the key. The text in the event is what the field inserts.
    QKeyEvent press(QEvent::KeyPress, c.isDigit() ? Qt::Key_0 + (c.unicode() - '0') : c.unicode(), Qt::NoModifier,
                    QString(c));
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the character is in the field before the next one is sent.
    QApplication::sendEvent(edit, &press);
  }
}

// Types over the whole text of a field (Ctrl+A first).
void TypeOver(QAbstractSpinBox* edit, const QString& text) {
  QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
  QApplication::sendEvent(edit, &selectAll);
  Type(edit, text);
}

// Double-clicks the text of a field on its first character, as the mouse does it.
void DoubleClickFirstCharacter(QAbstractSpinBox* edit) {
  // The spin box holds its text in an inner line edit, and that is the widget that has to receive
  // the mouse events.
  auto* text = edit->findChild<QLineEdit*>();
  // Past the edit's margin of 2 pixels.
  const QPointF at(2 + text->fontMetrics().horizontalAdvance(text->text().left(1)) / 2.0, text->height() / 2.0);
  // Qt reports a double-click as press, release, double-click, release; the second press is
  // replaced by the double-click event.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
    // The held buttons are empty on a release, because the button that caused the event is no
    // longer down by then.
    QMouseEvent event(type, at, text->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text, &event);
  }
}

// Typed intervals outside 500..600000 come back inside it, on both tabs, even when the button is
// pressed while the number is still in the field.
TEST(SeriesDialog, TypedIntervalsAreBroughtIntoTheirRangeOnBothTabs) {
  test::TempDir dir;
  const std::string path = dir.Path() + "Schedulator.scd";
  struct Case {
    const char* typed;
    int stored;
  };
  // 300 rises to the lower bound, 700000 falls to the upper one, and 1200 is stored as typed.
  for (const Case& c : {Case{"300", 500}, Case{"700000", 600000}, Case{"1200", 1200}}) {
    SCOPED_TRACE(c.typed);
    TImpostazioniCattura settings;
    settings.Timed = true;
    // Differs from the three expected results, so an interval that was never taken from the field
    // cannot pass.
    settings.Interval = 2500;
    WhenModal([&](QWidget* form) {
      auto* edit = Child<TRxSpinEdit>(form, "EditTempoTemporizzato");
      TypeOver(edit, c.typed);
      // The range must not be enforced while typing: the first digit of 1200 is 1, itself below
      // 500, and has to be accepted for the rest to follow.
      EXPECT_EQ(edit->text().toStdString(), c.typed) << "a digit was refused";
      // The field has had no focus change at this point, so confirming has to pick up the typed
      // number itself.
      Click(form, "BtnConferma");
    });
    ASSERT_EQ(CreateFormEventiAcquisizione()->EditCaptureSettings(settings), 1);
    EXPECT_EQ(settings.Interval, c.stored);

    TSchedule schedule;
    schedule.NumScreens = 2;
    schedule.Interval = 2500;
    WhenModal([&](QWidget* form) {
      auto* edit = Child<TRxSpinEdit>(form, "EditS_Frequenza");
      TypeOver(edit, c.typed);
      edit->clearFocus();
      Click(form, "BtnSchedula");
    });
    ASSERT_EQ(CreateFormEventiAcquisizione()->EditSchedule(schedule, path), 1);
    // Read into a fresh schedule, so the interval checked comes from the file and not from the
    // object given to the dialog.
    TSchedule read;
    ASSERT_EQ(ReadSchedule(path, read), TScheduleRead::kRead);
    EXPECT_EQ(read.Interval, c.stored);
  }
}

TEST(SeriesDialog, NoTriggerKeepsTheDialogOpenAndTheMouseGroupAloneGivesTheBareTerminator) {
  test::BoxRecorder boxes;
  TImpostazioniCattura settings;
  WhenModal([](QWidget* form) {
    // Nothing is ticked yet, so this click brings up the one message expected below and leaves the
    // form open for a second try.
    Click(form, "BtnConferma");
    EXPECT_TRUE(form->isVisible());
    Child<QCheckBox>(form, "ChkMouse")->setChecked(true);
    Click(form, "BtnConferma");
  });
  ASSERT_EQ(CreateFormEventiAcquisizione()->EditCaptureSettings(settings), 1);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Indicare almeno una modalità di acquisizione");
  // Ticking the group is enough to confirm. With no box ticked inside it the list is only the
  // terminator, which matches no event.
  EXPECT_EQ(settings.MouseEvents, std::vector<std::int32_t>{-1});
  EXPECT_EQ(settings.KeyEvents, std::vector<std::int32_t>{-1});
}

TEST(SeriesDialog, ScheduleTabWritesThePeriodWithTheDayAfterItsLastDay) {
  test::TempDir dir;
  const std::string path = dir.Path() + "Schedulator.scd";
  WhenModal([](QWidget* form) {
    // No schedule yet: weekday mode, no day, the shortest interval; only this tab shows.
    EXPECT_TRUE(Child<QCheckBox>(form, "ChkQuotidiano")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(form, "ChkMon")->isChecked());
    EXPECT_EQ(Child<TRxSpinEdit>(form, "EditS_Frequenza")->value(), 500);
    EXPECT_FALSE(Child<QWidget>(form, "BtnConferma")->isVisibleTo(form));
    Child<TRxSpinEdit>(form, "EditS_NumeroScreenshots")->setValue(4);
    // Period and weekday mode exclude each other: ticking this one unticks ChkQuotidiano.
    Child<QCheckBox>(form, "ChkPeriodo")->setChecked(true);
    EXPECT_FALSE(Child<QCheckBox>(form, "ChkQuotidiano")->isChecked());
    Child<QDateEdit>(form, "EditS_DataInizio")->setDate(QDate(2026, 3, 1));
    Child<QDateEdit>(form, "EditS_DataFine")->setDate(QDate(2026, 3, 3));
    Click(form, "BtnSchedula");
  });
  // The schedule passed in is a temporary, so what the dialog made of it can only be seen in the
  // file.
  ASSERT_EQ(CreateFormEventiAcquisizione()->EditSchedule(TSchedule{}, path), 1);
  TSchedule read;
  ASSERT_EQ(ReadSchedule(path, read), TScheduleRead::kRead);
  EXPECT_EQ(read.NumScreens, 4);
  EXPECT_FALSE(read.CaptureDaily);
  EXPECT_DOUBLE_EQ(read.StartCaptureDate, EncodeDate(2026, 3, 1));
  // The last day chosen is 3 March, and the file holds the day after it, 4 March.
  EXPECT_DOUBLE_EQ(read.StopCaptureDate, EncodeDate(2026, 3, 4));

  WhenModal([](QWidget* form) {
    // Opening takes the extra day off again: the stored 4 March shows as 3 March. Without that,
    // the period would grow by a day with each opening and saving.
    EXPECT_EQ(Child<QDateEdit>(form, "EditS_DataFine")->date(), QDate(2026, 3, 3));
    EXPECT_TRUE(Child<QCheckBox>(form, "ChkPeriodo")->isChecked());
    Click(form, "BtnAnnulla");
  });
  EXPECT_EQ(CreateFormEventiAcquisizione()->EditSchedule(read, path), 2);
}

// A start time typed over the field (selected by Ctrl+A or by a double-click) is the one stored;
// a time or date that is none is refused, saying so, when "Schedula" is clicked, which takes the
// focus from the field first, and the dialog stays open with nothing stored.
TEST(SeriesDialog, TypedStartTimeIsStoredOrRefusedWithItsReason) {
  test::TempDir dir;
  const std::string path = dir.Path() + "Schedulator.scd";
  struct Case {
    const char* field;
    bool doubleClick;  // else Ctrl+A
    const char* typed;
    // Empty when the text has to be refused; otherwise the start time expected in the file, also
    // for a row that types a date.
    std::optional<TDateTime> stored;
    const char* refusal;
  };
  // "7.45" shows that a dot separates as well as a colon and that missing seconds count as zero.
  // The last row types only a valid date, so its start time is still the 21:05:07 set in the loop
  // below.
  const Case cases[] = {
      {"EditS_OraInizio", false, "10:12:30", EncodeTime(10, 12, 30, 0), ""},
      {"EditS_OraInizio", false, "21:05:07", EncodeTime(21, 5, 7, 0), ""},
      {"EditS_OraInizio", false, "7.45", EncodeTime(7, 45, 0, 0), ""},
      {"EditS_OraInizio", true, "10:12:25", EncodeTime(10, 12, 25, 0), ""},
      {"EditS_OraInizio", false, "25:99:00", std::nullopt, "\"25:99:00\" non è un'ora: scriverla come 10:30:00."},
      {"EditS_DataInizio", false, "32/13/2026", std::nullopt, "\"32/13/2026\" non è una data: scriverla come "},
      {"EditS_DataFine", true, "1/2/2026x", std::nullopt, "\"1/2/2026x\" non è una data: scriverla come "},
      {"EditS_DataInizio", false, "1/2/2027", EncodeTime(21, 5, 7, 0), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Clears the file left by an earlier row; otherwise the check that a refusal writes nothing
    // would find that one.
    std::filesystem::remove(path);
    test::BoxRecorder boxes;
    TSchedule schedule;
    schedule.NumScreens = 2;
    schedule.Interval = 1000;
    schedule.StartCaptureTime = EncodeTime(21, 5, 7, 0);
    WhenModal([&](QWidget* form) {
      auto* edit = Child<QAbstractSpinBox>(form, c.field);
      edit->setFocus();
      if (c.doubleClick) {
        DoubleClickFirstCharacter(edit);
        Type(edit, c.typed);
      } else {
        TypeOver(edit, c.typed);
      }
      // Even a text that is no time or date has to stand in the field exactly as typed, since the
      // refusal quotes it.
      EXPECT_EQ(edit->findChild<QLineEdit*>()->text(), c.typed);
      // Sent by hand because Click leaves the focus where it is. It stands for the focus loss a
      // real mouse click on the button causes before the button acts.
      QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
      QApplication::sendEvent(edit, &out);
      Click(form, "BtnSchedula");
      if (!c.stored) {
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(edit->findChild<QLineEdit*>()->text(), c.typed) << "the text is kept to be mended";
        TypeOver(edit, "x");
        EXPECT_EQ(edit->findChild<QLineEdit*>()->text(), "x") << "Ctrl+A selects a text that is none whole";
        // The refused click left the dialog open, so it has to be cancelled here for EditSchedule
        // to return.
        Click(form, "BtnAnnulla");
      }
    });
    const int result = CreateFormEventiAcquisizione()->EditSchedule(schedule, path);
    if (!c.stored) {
      EXPECT_EQ(result, 2);
      // The bad text meets both the focus loss and the button, yet only one message may appear.
      ASSERT_EQ(boxes.boxes.size(), 1u);
      // Only the beginning is compared, because the date messages go on with an example of the
      // form to use.
      EXPECT_TRUE(boxes.boxes[0].text.starts_with(c.refusal)) << boxes.boxes[0].text;
      EXPECT_FALSE(std::filesystem::exists(path));
      continue;
    }
    ASSERT_EQ(result, 1);
    TSchedule read;
    ASSERT_EQ(ReadSchedule(path, read), TScheduleRead::kRead);
    EXPECT_NEAR(read.StartCaptureTime, *c.stored, 1e-9);
  }
}

TEST(SeriesDialog, TypedDatesInTheUsualForms) {
  struct Case {
    const char* typed;
    std::optional<QDate> date;
  };
  // Three outcomes are kept apart: a date, a null QDate for a blank text, and nullopt for a text
  // that is no date. With slashes, dots or dashes the day comes first, so 2-3-2026 is 2 March,
  // while 2026-03-02 is read from the year down. 31/2/2026 is well formed but names no real day,
  // and "2.3" lacks its year.
  const Case cases[] = {
      {"02/03/26", QDate(2026, 3, 2)},  {"2/3/2026", QDate(2026, 3, 2)}, {"2.3.2026", QDate(2026, 3, 2)},
      {"2-3-2026", QDate(2026, 3, 2)},  {"2026-03-02", QDate(2026, 3, 2)}, {" 2.3.26 ", QDate(2026, 3, 2)},
      {"", QDate()},                    {"  ", QDate()},                   {"31/2/2026", std::nullopt},
      {"2.3", std::nullopt},            {"domani", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseTypedDate(c.typed, "dd/MM/yy"), c.date) << c.typed;
}

TEST(SeriesDialog, BlankDatesOpenTheCalendarAtTodayAndTypedDatesAreKept) {
  // Today is fixed at 14 May 2026, so a calendar that opens at today shows May 2026 whenever the
  // test runs.
  FixedClock clock(EncodeDate(2026, 5, 14) + EncodeTime(8, 0, 0, 0));
  SetClock(&clock);
  test::TempDir dir;
  const std::string path = dir.Path() + "Schedulator.scd";
  WhenModal([](QWidget* form) {
    auto* start = Child<QDateEdit>(form, "EditS_DataInizio");
    auto* end = Child<QDateEdit>(form, "EditS_DataFine");
    Child<QCheckBox>(form, "ChkPeriodo")->setChecked(true);
    // A click on the arrow at the field's right end opens the calendar.
    const auto openCalendar = [](QDateEdit* edit) {
      // Four pixels in from the right edge and halfway down, which lands on the arrow.
      const QPointF arrow(edit->width() - 4, edit->height() / 2);
      QMouseEvent press(QEvent::MouseButtonPress, arrow, edit->mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
      QApplication::sendEvent(edit, &press);
      QCalendarWidget* calendar = edit->calendarWidget();
      EXPECT_TRUE(calendar->isVisible());
      // The calendar tells only the year and month of its page, so the page is returned as the
      // first of that month: 2 March gives 1 March.
      const QDate shown(calendar->yearShown(), calendar->monthShown(), 1);
      // Closes the popup so that the next steps work on the form again.
      calendar->window()->hide();
      return shown;
    };
    EXPECT_EQ(openCalendar(end), QDate(2026, 5, 1)) << "a blank date";
    TypeOver(start, "2.3.2026");
    start->interpretText();  // as leaving the field does
    EXPECT_EQ(start->date(), QDate(2026, 3, 2));
    EXPECT_EQ(openCalendar(start), QDate(2026, 3, 1)) << "a date of its own";
    Click(form, "BtnSchedula");
  });
  ASSERT_EQ(CreateFormEventiAcquisizione()->EditSchedule(TSchedule{}, path), 1);
  TSchedule read;
  ASSERT_EQ(ReadSchedule(path, read), TScheduleRead::kRead);
  EXPECT_DOUBLE_EQ(read.StartCaptureDate, EncodeDate(2026, 3, 2));
  // Opening the calendar on the blank field must not leave today in it, and the extra day added to
  // a chosen end is not added to a blank one.
  EXPECT_DOUBLE_EQ(read.StopCaptureDate, 0) << "a blank end stays blank";
  SetClock(nullptr);
}

TEST(SeriesTriggers, MouseEventsMatchTheListUpToItsEnd) {
  const std::vector<std::int32_t> all = {513, 514, 515, 516, 517, 518, 519, 520, 521, 522, -1};
  // With the full list, each number from 513 to 522 has to match.
  for (std::uint32_t message = 513; message <= 522; ++message) EXPECT_TRUE(MouseEventMatches(all, 10, message));
  // 513 stands behind the terminator on purpose: it is in the vector but does not belong to the
  // list.
  const std::vector<std::int32_t> some = {515, -1, 513};
  EXPECT_TRUE(MouseEventMatches(some, 10, 515));
  EXPECT_FALSE(MouseEventMatches(some, 10, 513));  // past the terminator
  EXPECT_FALSE(MouseEventMatches(some, 10, 514));
  // This is the list the dialog stores for a group without a ticked box.
  EXPECT_FALSE(MouseEventMatches({-1}, 10, 513));
}

TEST(SeriesTriggers, KeyEventsByKindRepeatAndFilter) {
  using platform::kKeyReleasedBit;
  using platform::kKeyWasDownBit;
  // A first press has neither bit. A repeat has the was-down bit alone, and a release has both,
  // since the key was down before it.
  const std::uint32_t press = 0, repeat = kKeyWasDownBit, release = kKeyReleasedBit | kKeyWasDownBit;
  const std::vector<std::int32_t> down = {256, -1}, up = {257, -1}, both = {256, 257, -1};
  struct Case {
    const std::vector<std::int32_t>* events;
    const char* filter;
    std::uint32_t key, flags;
    bool match;
  };
  // 256 matches a first press but neither its repeats nor the release; 257 matches the release
  // only. An empty filter lets any key through. With "AB1" the keys 'A' and '1' pass, while 'C'
  // and 0x10 are not among its characters and fail although the kind of event matches.
  for (const Case& c : {Case{&down, "", 'Q', press, true}, Case{&down, "", 'Q', repeat, false},
                        Case{&down, "", 'Q', release, false}, Case{&up, "", 'Q', release, true},
                        Case{&up, "", 'Q', press, false}, Case{&both, "", 'Q', release, true},
                        Case{&both, "AB1", 'A', press, true}, Case{&both, "AB1", '1', press, true},
                        Case{&both, "AB1", 'C', press, false}, Case{&both, "AB1", 0x10, press, false}}) {
    SCOPED_TRACE(std::string(c.filter) + " " + std::to_string(c.key) + " " + std::to_string(c.flags));
    EXPECT_EQ(KeyEventMatches(*c.events, 9, c.filter, c.key, c.flags), c.match);
  }
}

// Handles events until nothing is left to do.
void Settle() {
  // Handling one event may post another, so a single pass might leave work behind; the number of
  // passes is fixed.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

TEST(SeriesShots, EveryTriggerGetsItsShotInTriggerOrderAndNoneStartsInsideAnother) {
  int next = 0, nested = 0;
  bool inside = false;
  std::vector<int> taken;
  // The shot callback has to trigger the same object it is passed to, which does not exist yet
  // while the lambda is written; the pointer is filled in before Start.
  TCaptureThread* runner = nullptr;
  // The callbacks, in order, give the next index, take the shot with that index, and receive the
  // text of a failure.
  TCaptureThread thread([&] { return next++; },
                        [&](int n) {
                          // Adds 1 if a shot begins while another is still between setting and
                          // clearing inside.
                          nested += inside;
                          inside = true;
                          taken.push_back(n);
                          // Triggers while the first shot handles events (as the capture delay
                          // does).
                          if (taken.size() == 1) {
                            // These three come while the other 19 shots still wait, so they get
                            // the indexes 20 to 22 and have to be taken last. Settle then offers
                            // the queue a chance to start one inside this shot, which it must not
                            // use.
                            for (int i = 0; i < 3; ++i) runner->Trigger();
                            Settle();
                          }
                          inside = false;
                        },
                        [](const std::string&) {});
  runner = &thread;
  thread.Start();
  for (int i = 0; i < 20; ++i) thread.Trigger();
  // No event has been handled yet, so no shot has run, but the 20 indexes are already given out.
  EXPECT_EQ(next, 20) << "the index is taken at the trigger";
  // 20 triggers from the loop below Start and 3 from inside the first shot make 23.
  ASSERT_TRUE(test::PumpUntil([&] { return taken.size() == 23; }, 60000)) << taken.size() << " shots of 23";
  std::vector<int> expected(23);
  for (int i = 0; i < 23; ++i) expected[i] = i;
  EXPECT_EQ(taken, expected);
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(thread.Dropped(), 0);
}

TEST(SeriesShots, TriggersBeyondTheQueueAreCountedNotQueued) {
  int next = 0, shots = 0;
  TCaptureThread thread([&] { return next++; }, [&](int) { ++shots; }, [](const std::string&) {});
  thread.Start();
  // No events are handled during the burst, so nothing leaves the queue: the first
  // kMaxWaitingShots triggers fill it and the last 7 are dropped.
  const int burst = static_cast<int>(TCaptureThread::kMaxWaitingShots) + 7;
  for (int i = 0; i < burst; ++i) thread.Trigger();
  EXPECT_EQ(thread.Dropped(), 7);
  EXPECT_EQ(next, burst - 7) << "a dropped trigger takes no index";
  ASSERT_TRUE(test::PumpUntil([&] { return shots == burst - 7; }, 60000)) << shots;
  // The queue is empty again, so this trigger is accepted and the count rises from burst - 7 to
  // burst - 6.
  thread.Trigger();
  ASSERT_TRUE(test::PumpUntil([&] { return shots == burst - 6; }, 60000)) << "the queue has room again";
  thread.Start();
  EXPECT_EQ(thread.Dropped(), 0) << "a new series counts anew";
}

TEST(SeriesShots, CancelDropsTheWaitingShotsAndOnlyTheFirstFailureIsReported) {
  int shots = 0;
  std::vector<std::string> reports;
  TCaptureThread thread([] { return 0; },
                        [&](int) {
                          ++shots;
                          // The exception has to stay inside the capture thread object, which
                          // counts it and passes its text to the report callback; the test goes on
                          // after it.
                          throw std::runtime_error("disk full");
                        },
                        [&](const std::string& reason) { reports.push_back(reason); });
  thread.Start();
  thread.Trigger();
  thread.Trigger();
  // Both triggers are still waiting, as no events have been handled, so neither may become a shot.
  thread.Cancel();
  Settle();
  EXPECT_EQ(shots, 0);
  // Cancel drops what waits but does not end the series: triggers after it still lead to shots
  // without a new Start. Settling after each one makes the two failures happen one after the
  // other.
  for (int i = 0; i < 2; ++i) {
    thread.Trigger();
    Settle();
  }
  EXPECT_EQ(shots, 2);
  // Both failures are counted, though only the first is reported.
  EXPECT_EQ(thread.Failures(), 2);
  EXPECT_EQ(reports, std::vector<std::string>{"disk full"});
  thread.Start();  // a new series reports again
  thread.Trigger();
  Settle();
  EXPECT_EQ(reports.size(), 2u);
}

}  // namespace
}  // namespace ravelo
