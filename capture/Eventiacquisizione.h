#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/Parentedmodalform.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QTabWidget;
class QWidget;

namespace ravelo {

struct TImpostazioniCattura;
struct TSchedule;
class TPNGButton;
class TScheduleDateEdit;
class TScheduleTimeEdit;
class TRxSpinEdit;

// The longest character filter of the key trigger. Each distinct key needs one character, so
// a longer filter adds nothing.
inline constexpr int kMaxFilterCharacters = 64;

// The dialog that chooses the triggers of a capture series (the timer, mouse events, key
// events and the key filter) on one tab, or edits the schedule of unattended series on the
// other; only one tab shows at a time.
class TFormEventiAcquisizione : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormEventiAcquisizione(QWidget* owner = nullptr);

  // Shows the settings of the record; "Avvia" writes the controls back into it and answers 1,
  // anything else answers 2 and leaves the record as it was.
  int EditCaptureSettings(TImpostazioniCattura& settings);

  // Shows the schedule; "Schedula" writes it to the file at path and answers 1. A file that
  // cannot be written is reported and the dialog stays open.
  int EditSchedule(const TSchedule& schedule, const std::string& path);
  void ShowSchedule(const TSchedule& schedule);
  TSchedule ScheduleOfControls() const;

  // The controls to and from the record.
  void LoadCaptureSettings(const TImpostazioniCattura& settings);
  // The codes of the ticked boxes in their fixed order, then -1.
  std::vector<std::int32_t> GetMouseEvents() const;
  std::vector<std::int32_t> GetKeyEvents() const;
  // At least one trigger is chosen; otherwise an error box and false.
  bool CheckCaptureModes();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildEventsTab(QWidget* tab);
  void BuildScheduleTab(QWidget* tab);
  void ShowOnlyTab(QWidget* tab);
  void ApplyEnabling();
  void BtnConfermaClick();
  void BtnSchedulaClick();

  TImpostazioniCattura* settings_ = nullptr;
  QTabWidget* pages_;
  QCheckBox* chkTemporizzato_;
  TRxSpinEdit* editTempo_;
  QCheckBox* chkMouse_;
  QWidget* pnlMouse_;
  std::vector<QCheckBox*> mouseBoxes_;  // in the order of their codes, 513 to 522
  QCheckBox* chkTastiera_;
  QWidget* pnlTastiera_;
  QCheckBox* chkKeyDown_;
  QCheckBox* chkKeyUp_;
  QLineEdit* editCaratteri_;
  QWidget* tabEventi_;
  QWidget* tabSchedulazione_;
  TScheduleTimeEdit* editOraInizio_;
  TRxSpinEdit* editNumeroScreenshots_;
  TRxSpinEdit* editFrequenza_;
  QCheckBox* chkQuotidiano_;
  std::array<QCheckBox*, 7> chkDays_{};  // Sunday first
  QCheckBox* chkPeriodo_;
  TScheduleDateEdit* editDataInizio_;
  TScheduleDateEdit* editDataFine_;
  std::string schedulePath_;
  TPNGButton* btnConferma_;
  TPNGButton* btnSchedula_;
  TPNGButton* btnAnnulla_;
};

// A new dialog, or null after a reported creation error.
TFormEventiAcquisizione* CreateFormEventiAcquisizione();

// A date as users type it: in the field's own format or as day, month and year separated by
// "/", "." or "-" (a two-digit year in this century), or as year-month-day. Blank text is no
// date (an invalid QDate); nullopt when the text is no date.
std::optional<QDate> ParseTypedDate(const QString& text, const QString& ownFormat);

// A time of day typed as hours, minutes and optionally seconds, separated by ":" or "."; nullopt
// when the text is none.
std::optional<QTime> ParseTypedTime(const QString& text);

}  // namespace ravelo
