#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/Parentedmodalform.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The modal progress window under which every long job runs, with the state it shows kept
// apart from the widgets.
namespace ravelo {

class TProgressThread;

// What the progress window shows and which of its buttons work, and the window's decisions.
struct TProgressModel {
  std::string JobCaption;
  // The design's texts; the window takes them in the user's language when it is shown.
  std::string Caption = "Progresso";
  std::string Label = "In attesa di elaborazione";
  std::string ErrorText;
  std::string TrayHint;  // what the notification-area icon says; empty until a job begins
  std::string TrayHintPrefix;  // "Operazione in corso: "
  int Min = 0, Max = 100, Position = 0;
  bool AnnullaEnabled = true, MinimizzaEnabled = true, ChiudiEnabled = false;
  bool ShowBalloon = false;

  void BeginJob(const std::string& caption, int min, int max, bool showBalloon);
  void SetProgressText(int position, const std::string& text, bool updateHint);
  void SetRangeAndProgress(int min, int max, int position, const std::string& text);
  // The final state: "Interrotto dall'utente" with the bar where it was, "Elaborazione terminata
  // con errori" there too when the job failed, or the bar full and "Elaborazione terminata"; the
  // hint back to the application title; only Chiudi works.
  void EndJob(bool interrupted, bool failed, const std::string& applicationTitle);

  // What a press of Annulla or Chiudi does.
  enum class Press { Close, CancelJob };
  static Press ButtonPressed(bool hasJob, bool jobCancelled, bool jobDone);
  // Whether a close request may close the window (never while a job is attached).
  static bool MayClose(bool hasJob) { return !hasJob; }
};

// Where the progress texts go besides the window: the main window's notification-area icon.
struct TProgressTray {
  std::function<void(const std::string& hint)> SetHint;
  std::function<void(const std::string& title, const std::string& text)> ShowBalloon;
  // Minimises the main window the way the application does (into the notification area).
  std::function<void()> MinimiseApplication;
};
// Installed by the main window; an empty record sends the texts nowhere.
void SetProgressTray(TProgressTray tray);

class TFormVisualProgress : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormVisualProgress(QWidget* owner = nullptr);
  ~TFormVisualProgress() override;

  // Takes the job, shows the window modally and returns when it has closed. Showing the window
  // starts the job. The window frees the job in its termination step, once the worker has
  // ended; or, when the window closes first (a job that cannot start, or Chiudi pressed on a
  // cancelled job that is done), as it closes. The window is gone when this returns.
  int RunJob(std::unique_ptr<TProgressThread> job);
  // The attached job, borrowed; null when none.
  TProgressThread* Job() const { return job_.get(); }
  bool AutoClose = false;

  // GUI thread. Jobs use the forms of TProgressThread, which bring them to their own window.
  void BeginJob(const std::string& caption, int min, int max, bool showBalloon);
  void SetProgress(int position, const std::string& text);
  void SetProgressText(int position, const std::string& text, bool updateHint);
  void SetRangeAndProgress(int min, int max, int position, const std::string& text);
  void EndJob(bool interrupted, bool failed);
  void ShowError(const std::string& text);
  // The termination step, posted by the job's worker as its last act: frees the job, then
  // JobTerminated. Nothing when the job has gone already.
  void TerminateJob();
  // GUI thread: the job has been destroyed; with AutoClose the window closes.
  void JobTerminated();

  const TProgressModel& Model() const { return model_; }
  QPushButton* BtnAnnulla() const { return btnAnnulla_; }
  QPushButton* BtnMinimizza() const { return btnMinimizza_; }
  QPushButton* BtnChiudi() const { return btnChiudi_; }

 protected:
  void showEvent(QShowEvent* event) override;
  // The close box and Escape end here too: while a job is attached they only cancel it.
  void done(int result) override;

 private:
  void BtnAnnullaClick();
  void BtnMinimizzaClick();
  void Render();
  // The window as high as its wrapped error line needs, never below its design size.
  void FitToErrorLine();
  // Waits for the worker of a job that is done or never started, then destroys the job.
  void FreeJob();

  TProgressModel model_;
  std::unique_ptr<TProgressThread> job_;
  bool started_ = false;
  QLabel* progressLabel_;
  QProgressBar* progressBar_;
  QLabel* lblError_;
  QPushButton* btnAnnulla_;
  QPushButton* btnMinimizza_;
  QPushButton* btnChiudi_;
};

// The one progress window, null while none exists.
extern TFormVisualProgress* FormVisualProgress;

// On the GUI thread: an error box of a job (titled "Errore" unless caption is given), owned by
// the job's progress window, so that it opens over it and stays on top with it.
void ShowJobError(const std::string& text);
void ShowJobError(const std::string& text, const std::string& caption);

// Creates the progress window into FormVisualProgress; a failure is shown and leaves it null.
void CreateProgressWindow(bool autoClose);
// A starter's whole run: the window (auto-closing when asked or when the setting CloseOnDone
// is on), then the job under it until the window closes. A job that never started (no window)
// is destroyed here. Returns the window's result, or 0 without a window.
int RunJob(std::unique_ptr<TProgressThread> job, bool autoClose);

}  // namespace ravelo
