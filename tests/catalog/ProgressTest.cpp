#include "catalog/Progressthread.h"
#include "catalog/Visualprogress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <QWindow>
#include <QLabel>
#include <QLayout>

#include "foundation/Settings.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "tests/catalog/JobDriver.h"
#include "tests/support/WaitUntil.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;
using test::CloseWhenFinished;
using test::RunDriven;

TEST(ProgressModel, ButtonsAndCloseRequestsFollowTheJob) {
  using Press = TProgressModel::Press;
  struct Case {
    bool hasJob, cancelled, done;
    Press press;
  };
  const std::vector<Case> cases = {
      {false, false, false, Press::Close},     {true, false, false, Press::CancelJob},
      {true, true, false, Press::CancelJob},   {true, false, true, Press::CancelJob},
      {true, true, true, Press::Close},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TProgressModel::ButtonPressed(c.hasJob, c.cancelled, c.done), c.press)
        << c.hasJob << c.cancelled << c.done;
  EXPECT_FALSE(TProgressModel::MayClose(true));
  EXPECT_TRUE(TProgressModel::MayClose(false));
}

TEST(ProgressModel, EndStateDependsOnCancellingAndFailing) {
  TProgressModel model;
  model.TrayHintPrefix = "Operazione in corso: ";
  model.BeginJob("Generazione anteprime", 0, 10, true);
  EXPECT_EQ(model.TrayHint, "Operazione in corso: Generazione anteprime");
  model.SetProgressText(3, "Generazione anteprima 3 di 10", false);
  EXPECT_EQ(model.TrayHint, "Operazione in corso: Generazione anteprime");

  struct Case {
    bool interrupted, failed;
    int position;
    const char* label;
  };
  for (const Case& c : {Case{false, false, 10, "Elaborazione terminata"},
                        Case{true, false, 3, "Interrotto dall'utente"},
                        Case{true, true, 3, "Interrotto dall'utente"},
                        Case{false, true, 3, "Elaborazione terminata con errori"}}) {
    SCOPED_TRACE(c.label);
    TProgressModel ended = model;
    ended.EndJob(c.interrupted, c.failed, "Ravelo 1.5.8");
    EXPECT_EQ(ended.Position, c.position);
    EXPECT_EQ(ended.Label, c.label);
    EXPECT_EQ(ended.TrayHint, "Ravelo 1.5.8");
    EXPECT_FALSE(ended.AnnullaEnabled || ended.MinimizzaEnabled);
    EXPECT_TRUE(ended.ChiudiEnabled);
  }
}

// A job of `items` steps that polls its cancel flag between steps; onItem runs at the start of
// each step.
class CountingJob : public TProgressThread {
 public:
  explicit CountingJob(int items, std::atomic<int>& destroyed) : items_(items), destroyed_(destroyed) {}
  ~CountingJob() override { ++destroyed_; }
  std::function<void(CountingJob&, int)> onItem;

 protected:
  void Execute() override {
    BeginJob("Conteggio", 0, items_, true);
    for (int i = 1; i <= items_ && !IsCancelled(); ++i) {
      if (onItem) onItem(*this, i);
      SetProgress(i, "Elemento " + std::to_string(i));
    }
    EndJob();
    SetDone();
  }

 private:
  int items_;
  std::atomic<int>& destroyed_;
};

// Holds a job at a step until the window has asked it to stop, so that the window's press comes
// while the job runs however fast or slow the machine is.
void HoldUntilCancelled(CountingJob& job) {
  EXPECT_TRUE(test::WaitUntil([&job] { return job.IsCancelled(); })) << "the job was never asked to stop";
}

class ProgressWindow : public ::testing::Test {
 protected:
  ProgressWindow() { SetApplicationTitle("Ravelo 1.5.8"); }
  ~ProgressWindow() override { ProgramSettings = TProgramSettings{}; }
  test::JobBoxRecorder boxes;
  test::TrayRecorder tray;
  std::atomic<int> destroyed{0};
};

TEST_F(ProgressWindow, FinishedJobWaitsForChiudiWithTheBarFull) {
  TProgressModel seen;
  bool annullaEnabled = true;
  RunDriven(std::make_unique<CountingJob>(5, destroyed), false, [&](TFormVisualProgress& w) {
    if (w.Job() || !w.Model().ChiudiEnabled) return;
    seen = w.Model();
    annullaEnabled = w.BtnAnnulla()->isEnabled();
    w.BtnChiudi()->click();
  });
  EXPECT_EQ(FormVisualProgress, nullptr);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(seen.Caption, "Conteggio");
  EXPECT_EQ(seen.Position, 5);
  EXPECT_EQ(seen.Label, "Elaborazione terminata");
  EXPECT_FALSE(annullaEnabled);
  ASSERT_FALSE(tray.hints.empty());
  EXPECT_EQ(tray.hints.front(), "Operazione in corso: Conteggio");
  EXPECT_EQ(tray.hints.back(), "Ravelo 1.5.8");
  EXPECT_EQ(tray.balloons, (std::vector<std::string>{"Ravelo 1.5.8 - Elaborazione terminata|Conteggio"}));
}

TEST_F(ProgressWindow, AutoCloseEndsByItselfAfterTheJobIsGone) {
  ProgramSettings.CloseOnDone = true;
  RunDriven(std::make_unique<CountingJob>(3, destroyed), false);
  EXPECT_EQ(FormVisualProgress, nullptr);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(ProgressWindow, CancelAndCloseBoxStopTheJobButKeepTheWindow) {
  auto job = std::make_unique<CountingJob>(1000, destroyed);
  std::atomic<int> reached{0};
  job->onItem = [&](CountingJob& j, int i) {
    reached = i;
    if (i == 3) HoldUntilCancelled(j);
  };
  bool stayedOpen = false;
  TProgressModel seen;
  RunDriven(std::move(job), false, [&](TFormVisualProgress& w) {
    if (reached >= 3 && w.Job() && !w.Job()->IsCancelled()) {
      w.close();  // the close box: refused, the job asked to stop
      stayedOpen = w.isVisible() && w.Job()->IsCancelled();
      return;
    }
    if (!w.Job() && w.Model().ChiudiEnabled) {
      seen = w.Model();
      w.BtnChiudi()->click();
    }
  });
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(seen.Label, "Interrotto dall'utente");
  EXPECT_EQ(seen.Position, 3) << "the job stops at the step where it was asked to";
}

TEST_F(ProgressWindow, AnnullaCancelsAndAFailingJobStillEnds) {
  auto job = std::make_unique<CountingJob>(1000, destroyed);
  job->onItem = [](CountingJob& j, int i) {
    if (i == 2) j.ReportError("primo errore");
    if (i == 4) throw std::runtime_error("guasto");
  };
  TProgressModel seen;
  RunDriven(std::move(job), false, [&](TFormVisualProgress& w) {
    if (!w.Job() && w.Model().ChiudiEnabled) {
      seen = w.Model();
      w.BtnChiudi()->click();
    }
  });
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(seen.ErrorText, "guasto");
  EXPECT_TRUE(seen.ChiudiEnabled);

  auto cancelled = std::make_unique<CountingJob>(1000, destroyed);
  std::atomic<int> reached{0};
  cancelled->onItem = [&](CountingJob& j, int i) {
    reached = i;
    if (i == 2) HoldUntilCancelled(j);
  };
  RunDriven(std::move(cancelled), false, [&](TFormVisualProgress& w) {
    if (reached >= 2 && w.Job() && !w.Job()->IsCancelled()) w.BtnAnnulla()->click();
    CloseWhenFinished(w);
  });
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(reached, 2) << "the job stops at the step where it was asked to";
}

TEST_F(ProgressWindow, APressThatClosesBeforeTheTerminationStepFreesTheJobThere) {
  auto job = std::make_unique<CountingJob>(1000, destroyed);
  std::atomic<int> reached{0};
  job->onItem = [&](CountingJob& j, int i) {
    reached = i;
    if (i == 2) HoldUntilCancelled(j);
  };
  bool freedAtThePress = false;
  RunDriven(std::move(job), false, [&](TFormVisualProgress& w) {
    TProgressThread* running = w.Job();
    if (reached < 2 || !running || running->IsCancelled()) return;
    running->Cancel();
    // Without the event loop neither EndJob nor the termination step reaches the window.
    ASSERT_TRUE(test::WaitUntil([running] { return running->IsDone(); }));
    w.BtnAnnulla()->click();
    freedAtThePress = destroyed == 1 && !w.Job();
  });
  EXPECT_TRUE(freedAtThePress);
  EXPECT_EQ(FormVisualProgress, nullptr);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(ProgressWindow, ReportErrorWaitsUntilTheTextIsShown) {
  auto job = std::make_unique<CountingJob>(3, destroyed);
  std::string shownWhenReturned;
  job->onItem = [&](CountingJob& j, int i) {
    if (i != 2) return;
    j.ReportError("immagine illeggibile");
    // Back on the worker: the GUI thread has put the text in the window already.
    shownWhenReturned = FormVisualProgress->Model().ErrorText;
  };
  std::string label;
  RunDriven(std::move(job), false, [&](TFormVisualProgress& w) {
    if (!w.Job() && w.Model().ChiudiEnabled) {
      label = w.Model().ErrorText;
      w.BtnChiudi()->click();
    }
  });
  EXPECT_EQ(shownWhenReturned, "immagine illeggibile");
  EXPECT_EQ(label, "immagine illeggibile");
}

// Until the job's first progress text the window shows its own texts in the user's language.
TEST_F(ProgressWindow, TheWindowSpeaksTheUsersLanguageBeforeTheFirstProgressText) {
  fs::create_directories(GetAppSubFolder("Langs"));
  const std::string file = GetAppSubFolder("Langs") + "ShippedEnglish.lng";
  fs::copy_file(std::string(RAVELO_SOURCE_DIR) + "/data/Langs/English.lng", file, fs::copy_options::overwrite_existing);
  ProgramSettings.Lingua = "ShippedEnglish";
  LoadMessages(file);
  auto job = std::make_unique<CountingJob>(1, destroyed);
  job->onItem = [](CountingJob& held, int) { HoldUntilCancelled(held); };
  std::string label, button;
  RunDriven(std::move(job), false, [&](TFormVisualProgress& w) {
    if (w.Job() && w.Model().Caption == "Conteggio" && label.empty()) {
      label = w.findChild<QLabel*>("ProgressLabel")->text().toStdString();
      button = w.BtnAnnulla()->text().toStdString();
      w.BtnAnnulla()->click();
    }
    test::CloseWhenFinished(w);
  });
  EXPECT_EQ(label, "Waiting to start");
  EXPECT_EQ(button, "Cancel");
  FreeMessages();
  fs::remove(file);
}

// A dialog a job opens, parentless like the program's boxes, goes up as a transient of the
// job's stay-on-top window and in its layer, so that no window manager can put it behind.
TEST_F(ProgressWindow, ADialogTheJobOpensStandsAboveTheWindow) {
  auto job = std::make_unique<CountingJob>(1, destroyed);
  bool transient = false, onTop = false;
  job->onItem = [&](CountingJob&, int) {
    TProgressThread::Synchronize([&] {
      QDialog dialog;
      QTimer::singleShot(0, &dialog, [&] {
        const QWindow* handle = dialog.windowHandle();
        transient = handle && FormVisualProgress && handle->transientParent() == FormVisualProgress->windowHandle();
        onTop = handle && (handle->flags() & Qt::WindowStaysOnTopHint);
        dialog.reject();
      });
      dialog.exec();
    });
  };
  RunDriven(std::move(job), false);
  EXPECT_TRUE(transient);
  EXPECT_TRUE(onTop);
}

// A long error line (a deep path and the system's reason) wraps, also inside the path, and the
// window grows until every line of it shows; a short one keeps the design size.
TEST_F(ProgressWindow, TheErrorLineIsShownWholeHoweverLongItIs) {
  const std::string path = "/home/utente/Documenti/Archivi/Catture/Progetto del cliente/Consegna/arch.rvl";
  const std::string longText = "Impossibile creare il file \"" + path + "\". Not a directory";
  // One window, as a job's: laid out with its first text before the next one comes.
  TFormVisualProgress window;
  window.show();
  window.layout()->activate();
  for (const auto& [text, grows] : {std::pair{std::string("breve"), false}, std::pair{longText, true}}) {
    SCOPED_TRACE(text);
    window.ShowError(text);
    QCoreApplication::sendPostedEvents();
    window.layout()->activate();
    const auto* label = window.findChild<QLabel*>("LblError");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(window.width(), 278);
    EXPECT_EQ(window.height() > 133, grows);
    EXPECT_GE(window.height(), 133);
    // Every wrapped line fits: the label is as high as its text needs at its width, and no
    // unbreakable piece is wider than the label.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_LE(label->minimumSizeHint().width(), label->width());
    EXPECT_EQ(label->text().remove(QChar(0x200B)).toStdString(), text);
  }
}

}  // namespace
}  // namespace ravelo
