/*
 * Works through the file list on the worker thread, reading each picture there and handing it to
 * the GUI thread to store. A failing file adds a line to Failed and the loop goes on; a stop
 * request ends the loop.
 */
#include "capture/Caricafilethread.h"

#include <exception>
#include <utility>

#include "foundation/Settings.h"
#include "foundation/StopRequest.h"
#include "foundation/Support/Supportlanguage.h"

namespace ravelo {

TCaricaFileThread::TCaricaFileThread(std::vector<std::string> files,
                                     std::function<TPreparedCapture(const std::string&)> read,
                                     std::function<void(TPreparedCapture&)> store)
    : TProgressThread(true), files_(std::move(files)), read_(std::move(read)), store_(std::move(store)) {}

void TCaricaFileThread::Execute() {
  const int count = static_cast<int>(files_.size());
  BeginJob(Translate("Messages.CaricamentoFile", "Caricamento immagini"), 0, count, ProgramSettings.MostraBalloon);
  int done = 0;
  for (const std::string& path : files_) {
    if (IsCancelled()) break;
    SetProgress(done, TranslateFormat("Messages.CaricamentoFileN", "Caricamento del file {0} di {1}",
                                      {std::to_string(done + 1), std::to_string(count)}));
    try {
      TPreparedCapture picture;
      {
        // The scope covers only the reading and is closed before the store begins.
        const TStopScope stoppable(CancelRequest());
        picture = read_(path);
        // An Annulla after the last band of rows (during the thumbnail) is heard before the store.
        ThrowIfStopped();
      }
      Synchronize([&] { store_(picture); });
    } catch (const EStopped&) {
      break;
    } catch (const std::exception& e) {
      // Failed may be null; the reason is then dropped, but the file still counts as done.
      if (Failed)
        *Failed += TranslateFormat("Messages.ErroreAggiuntaFile", "Impossibile aggiungere il file {0}: {1}",
                                   {path, e.what()}) +
                   "\n";
    }
    SetProgress(++done, TranslateFormat("Messages.CaricamentoFileN", "Caricamento del file {0} di {1}",
                                        {std::to_string(done), std::to_string(count)}));
  }
  // Failed files count too, so done falls short only when the loop was left early: stopping in the
  // third of 5 files leaves done at 2 and passes true.
  EndJob(done < count);
  SetDone();
}

}  // namespace ravelo
