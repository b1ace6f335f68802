/*
 * Turns the selected captures into the frames of a video, one at a time. PrepareAviExport asks for
 * the options on the GUI thread; the run then lists the candidates and lets the writer pull frames
 * through its callbacks. The job stays one picture ahead: pending_ is loaded before the writer
 * starts, and each frame request consumes it and loads the next, so the end is known while the
 * last frame is being delivered. Work that needs the GUI thread, such as preparing an image or
 * asking a question, goes through Synchronize.
 */
#include "output/Avisaverthread.h"

#include <algorithm>

#include "catalog/CatalogStore.h"
#include "catalog/Classiappoggio.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "controls/ButtonEdit.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/WorkFile.h"
#include "imaging/Pictureformats.h"
#include "imaging/Rawbmp.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

QSize DefaultAviFrameSize(TzorMemTable& screens) {
  QSize size;
  CatalogStore store(screens);
  store.First();
  if (!store.AtEnd()) {
    const std::string path = store.Path();
    try {
      if (FileExists(path)) size = LoadPictureFile(path).size();
    } catch (const std::exception&) {
      size = QSize();  // a damaged first capture proposes the standard size
    }
  }
  // A default QSize is -1 x -1, so an empty table, a missing file and a failed load all fall
  // through to 320 x 240 without a separate flag.
  return {size.width() > 0 ? size.width() : 320, size.height() > 0 ? size.height() : 240};
}

TAviSaverThread::TAviSaverThread(const std::string& screensFile, bool createSuspended, const std::string& extraFile)
    : TProgressThread(createSuspended), screensFile_(screensFile), extraFile_(extraFile) {}

TAviSaverThread::~TAviSaverThread() = default;

void TAviSaverThread::OpenCatalog() {
  if (screens_) return;
  // screens_ is assigned only after both tables have loaded. If loading throws, it stays null and
  // a later call tries again.
  TPrivateCatalog catalog = LoadPrivateCatalog(screensFile_, extraFile_);
  screens_ = std::move(catalog.Screens);
  extra_ = std::move(catalog.Extra);
}

bool TAviSaverThread::PrepareAviExport() {
  OpenCatalog();
  TFormAviSaver* form = CreateAviSaverForm();
  if (!form) return false;
  form->EditFileName()->SetFilter(QString::fromStdString(Translate("Messages.FileAVI", "File AVI") + " (*.avi)|*.avi|" +
                                                         Translate("Messages.FileQualunque", "Tutti i file") +
                                                         " (*.*)|*.*"));
  form->EditFileName()->DefaultExt = QStringLiteral("avi");
  const QSize size = DefaultAviFrameSize(*screens_);
  form->DefaultWidth = size.width();
  form->DefaultHeight = size.height();
  form->DefaultFrameTime = 1000;
  const std::optional<TAviSaverOptions> chosen = form->Execute();
  // Options changes only on confirmation; a cancelled dialog leaves the earlier values in place.
  if (chosen) Options = *chosen;
  return chosen.has_value();
}

void TAviSaverThread::Execute() {
  WriteSlideshow();
  SetDone();
}

void TAviSaverThread::WriteSlideshow() {
  OpenCatalog();
  summary_ = CreateScreensSummary(*screens_);
  BeginJob(Translate("Messages.AviIniziaFile", "Inizializzazione file"), 0, summary_->SelectedCount,
           ProgramSettings.MostraBalloon);
  CatalogStore store(*screens_);
  // Index and path are copied out up front because NextFrame later moves the table's current row
  // with Locate, which would upset a walk still in progress. The list also lets a retry start over
  // without reading the selection again.
  for (bool on = store.FirstSelected(); on; on = store.NextSelected())
    candidates_.push_back({store.ImgIndex(), store.Path()});
  // The first picture is fetched before any writer exists, so a selection without a usable image
  // ends here and no file is begun. A null picture can also mean a cancelled job, which is not
  // reported as a failure.
  pending_ = NextFrame();
  if (pending_.isNull()) {
    if (!IsCancelled())
      Fail(Translate("Messages.AviNessunFotogramma",
                     "Nessuna delle immagini selezionate è disponibile: il video non è stato creato."));
  } else {
    RunAviWriter();
  }
  EndJob();
}

std::string TAviSaverThread::CreatingText() { return Translate("Messages.AviCreaFile", "Creazione file"); }

int TAviSaverThread::CreatedPercent() const {
  // The product comes before the division to keep the integer result useful: 2 of 3 gives 200 / 3
  // = 66, whereas 2 / 3 * 100 would give 0.
  return candidates_.empty() ? 0 : static_cast<int>(written_ * 100 / candidates_.size());
}

void TAviSaverThread::ShowCreatingProgress() {
  const int percent = CreatedPercent();
  SetProgress(percent, CreatingText() + " " + std::to_string(percent) + "% (" + std::to_string(written_) + "/" +
                           std::to_string(candidates_.size()) + ")");
}

void TAviSaverThread::RunAviWriter() {
  if (IsCancelled()) return;
  // The frames are made and written one by one from here on.
  BeginJob(CreatingText(), 0, 100, ProgramSettings.MostraBalloon);
  // From here on NextFrame leaves the progress bar alone; otherwise its count of prepared captures
  // would overwrite the count of written frames.
  writing_ = true;
  ShowCreatingProgress();
  writer_ = std::make_unique<TAviWriter>();
  writer_->FileName = Options.FileName;
  writer_->Width = Options.Width;
  writer_->Height = Options.Height;
  writer_->FrameTime = Options.FrameTime;
  writer_->MaxFileSize = MaxFileSize;
  writer_->StepLoad = true;
  writer_->OnBitmapRequest = [this](TRawBMP& frame) { OnAviFrameRequest(frame); };
  writer_->OnSaving = [this](TAviWriter&, int percent, bool& cont) { OnAviSaving(percent, cont); };
  writer_->OnSaveError = [this](TAviWriter&, const std::string& error, bool& tryAnother) {
    OnAviSaveError(error, tryAnother);
  };
  if (ChooseCompression)
    writer_->OnChooseCompression = [this](TAviCompression& compression) {
      bool chosen = false;
      // The writer runs on this worker thread, so the choice is passed to the GUI thread. The
      // answer comes back through a local captured by reference, which needs Synchronize to wait
      // for the call.
      Synchronize([&] { chosen = ChooseCompression(compression); });
      return chosen;
    };
  try {
    writer_->Write();
  } catch (const EAviAbort&) {
    Cancel();  // nothing was written; the window says the user stopped it
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

QImage TAviSaverThread::NextFrame() {
  const int total = static_cast<int>(candidates_.size());
  while (next_ < candidates_.size() && !IsCancelled()) {
    // next_ advances before the capture is tried, so one that fails is skipped and not tried
    // again. With five candidates and the third file missing, next_ goes from 2 to 3, the text
    // shows 3/5, and the loop continues with the fourth.
    const TCandidate& candidate = candidates_[next_++];
    if (!writing_)
      SetRangeAndProgress(0, total, static_cast<int>(next_),
                          Translate("Messages.AviElaboraImmagine", "Elaborazione immagine") + " " +
                              std::to_string(next_) + "/" + std::to_string(total));
    TWorkFile prepared = TWorkFile::Borrowed(candidate.path);
    try {
      std::vector<std::string> layerFailures;
      if (PrepareImage)
        Synchronize([&] {
          // PrepareImage receives the whole table, so the row of this capture has to be made
          // current first. Failures of single layers are collected here and reported afterwards;
          // they do not drop the frame.
          CatalogStore(*screens_).Locate(candidate.imgIndex);
          prepared = PrepareImage(candidate.path, *screens_, WithLayer, layerFailures);
        });
      for (const std::string& failure : layerFailures) ReportError(failure);
      // A capture whose file is gone gives no frame.
      if (!FileExists(prepared.Path())) continue;
      QImage picture = LoadPictureOverBackground(prepared.Path());
      if (!picture.isNull()) return picture;
    } catch (const std::exception& e) {
      ReportError(e.what());  // this capture gives no frame; the others go on
    }
  }
  return {};
}

void TAviSaverThread::OnAviFrameRequest(TRawBMP& frame) {
  if (Options.ResizeMode == 1 || Options.ResizeMode == 2) {
    TRawBMP source;
    source.CopyFromImage(pending_);
    // The same limits as the writer's own, so the resized picture matches the size of the video
    // frame even when Options holds a side outside the range.
    frame.SetSize(std::clamp(Options.Width, 1, kAviMaxFrameSide), std::clamp(Options.Height, 1, kAviMaxFrameSide));
    if (Options.ResizeMode == 1)
      source.Resize(frame);
    else
      source.SmoothResize(frame);
  } else {
    frame.CopyFromImage(pending_);  // the writer draws it 1:1 at the top-left corner
  }
  ++written_;
  ShowCreatingProgress();
  // This must follow the use of pending_ above, as it replaces the picture. Null means that no
  // candidate is left or that the job was cancelled; both stop further requests, and after a
  // cancel OnAviSaving also clears cont, which makes the writer abort.
  pending_ = NextFrame();
  if (pending_.isNull()) writer_->StepStop = true;
}

void TAviSaverThread::OnAviSaving(int percent, bool& cont) {
  cont = !IsCancelled();
  // Each frame is written as it comes; what remains at 100 per cent is closing the file, a step
  // of the phase whose name the window keeps, also once the job has ended.
  if (percent >= 100 && cont) SetProgress(100, Translate("Messages.AviSalvaFile", "Salvataggio file in corso"));
}

void TAviSaverThread::OnAviSaveError(const std::string& error, bool& tryAnother) {
  tryAnother = false;
  // Without a chooser a second attempt would use the same compression, so the question is not
  // asked.
  if (!ChooseCompression) return;
  Synchronize([&] {
    tryAnother = AskYesNo(error + "\n\n" +
                              Translate("Messages.TryAnotherCodec",
                                        "Si è verificato un errore. Si desidera riprovare con un codec differente?"),
                          Translate("Messages.TtlErroreVideo", "Errore creazione video")) == kIdYes;
  });
  if (!tryAnother) return;
  // The failed attempt has used up frames, so the sequence is rewound and its first picture loaded
  // again. If none can be had, for instance after a cancel, the retry is dropped.
  next_ = 0;
  written_ = 0;
  pending_ = NextFrame();
  tryAnother = !pending_.isNull();
}

void TAviSaverThread::Fail(const std::string& text) {
  ReportError(text);
  if (CaughtError) *CaughtError = text;
}

}  // namespace ravelo
