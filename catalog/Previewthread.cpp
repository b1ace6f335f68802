/*
 * Makes thumbnails again for a whole catalog on a worker thread. The constructor copies image
 * number and path of each row into a list, the worker walks that list, and the number of each
 * finished image is posted back to the GUI thread. RegenerateThumbnails builds the job suspended,
 * so that its callback is in place before RunJob gets it, and holds captureAllowed false until
 * RunJob returns or fails.
 */
#include "catalog/Previewthread.h"

#include <exception>

#include <QCoreApplication>

#include "catalog/CatalogStore.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Visualprogress.h"
#include "foundation/Handover.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

TPreviewThread::TPreviewThread(bool createSuspended, TDataSet& table, bool force)
    : TProgressThread(createSuspended), force_(force) {
  CatalogStore store(table);
  items_.reserve(static_cast<std::size_t>(store.Count()));
  for (store.First(); !store.AtEnd(); store.Next()) items_.push_back({store.ImgIndex(), store.Path()});
}

void TPreviewThread::Execute() {
  RegenerateAllThumbnails();
  SetDone();
}

void TPreviewThread::RegenerateAllThumbnails() {
  const int n = static_cast<int>(items_.size());
  BeginJob(Translate("Messages.TtlGenerazioneAnteprima", "Generazione anteprime"), 0, n, ProgramSettings.MostraBalloon);
  int k = 0;
  for (const Item& item : items_) {
    // The cancel request is seen between images only: an image already begun is finished first,
    // and EndJob then reports the interruption.
    if (IsCancelled()) break;
    if (FileExists(item.Path)) {
      try {
        MakeThumbnailFromFile(item.Path, item.ImgIndex, force_);
        // The queued call may run after the loop has moved on or ended, so it carries its own
        // copies of the callback and the number.
        if (OnThumbnailMade)
          QMetaObject::invokeMethod(QCoreApplication::instance(),
                                    HandedOver([made = OnThumbnailMade, n = item.ImgIndex] { made(n); }),
                                    Qt::QueuedConnection);
      } catch (const std::exception&) {
        // An unreadable image keeps whatever thumbnail it had.
        LogCurrentException("Making the thumbnail of " + item.Path);
      }
    }
    ++k;
    SetProgress(k, TranslateFormat("Messages.GenerazioneAnteprima", "Generazione anteprima {0} di {1}",
                                   {std::to_string(k), std::to_string(n)}));
  }
  EndJob();
}

void RegenerateThumbnails(bool force, bool autoClose, bool& captureAllowed, std::function<void(int)> made) {
  captureAllowed = false;
  try {
    auto job = std::make_unique<TPreviewThread>(true, *DC->TblScreens, force);
    job->OnThumbnailMade = std::move(made);
    RunJob(std::move(job), autoClose);
  } catch (const std::exception& e) {
    ShowAppError(e.what());
  }
  captureAllowed = true;
}

}  // namespace ravelo
