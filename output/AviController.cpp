// The main window's AVI slide show: the selected captures, one per frame, into a video file.
#include "output/AviController.h"

#include <QMenu>
#include <QToolButton>

#include "catalog/Datamodule.h"
#include "catalog/Percorsi.h"
#include "catalog/Visualprogress.h"
#include "foundation/Settings.h"
#include "output/AviCompression.h"
#include "output/Avisaverthread.h"
#include "output/Funzioniesportazione.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

TAviController::TAviController(TWindowHost& host, const TAviParts& parts)
    : TWindowController(host),
      BtnEsporta(parts.BtnEsporta),
      PopEsportaImmagini(parts.PopEsportaImmagini),
      PopEsportaAVI(parts.PopEsportaAVI) {}

void TAviController::CreateAviCommand() {
  // The item of the export menu and its copy under "Esporta immagini".
  for (TMenuItem* item : {PopEsportaAVI.Item, PopEsportaAVI.Copy})
    if (item) {
      // The handler captures this, so the controller must live as long as the items can be
      // clicked.
      item->OnClick = [this](QAction*) { PopEsportaAVIClick(); };
      item->setEnabled(true);
    }
  BtnEsporta->setEnabled(true);
  PopEsportaImmagini->menuAction()->setEnabled(true);
}

void TAviController::PopEsportaAVIClick() {
  // The click comes from Qt's event loop, which exceptions must not cross, so whatever is thrown
  // on the way is shown here.
  try {
    if (CountSelectedImages() <= 0) return;
    if (!host_.SaveCatalog()) return;
    auto job = std::make_unique<TAviSaverThread>(ScreensDatPath(), true, ExtraDatPath());
    job->WithLayer = host_.LayersShown();
    job->PrepareImage = [](const std::string& path, TzorMemTable& screens, bool withLayer,
                           std::vector<std::string>& failures) {
      return PrepareImageForExport(path, screens, withLayer, false, &failures);
    };
    job->ChooseCompression = ChooseAviCompression;
    // The preparation runs here, before the job is handed over; false ends the command with no
    // message from this method.
    if (!job->PrepareAviExport()) return;
    std::string error;
    // The job reports its failure through this pointer to a local, so the code depends on RunJob
    // returning only once the job has finished with it. The job itself is moved away and must not
    // be touched afterwards.
    job->CaughtError = &error;
    RunJob(std::move(job), ProgramSettings.CloseOnDone);
    if (!error.empty()) ShowAppError(error);
  } catch (const std::exception& e) {
    ShowAppError(e.what());
  }
}

}  // namespace ravelo
