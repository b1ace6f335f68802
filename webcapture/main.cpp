#include <QCoreApplication>
#include <unistd.h>

#include "foundation/AtomicFile.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "platform/SessionBus.h"
#include "platform/Termination.h"
#include "ui/Application.h"
#include "ui/DisplayCheck.h"
#include "ui/Support/Supportmsg.h"
#include "webcapture/Quembiargs.h"
#include "webcapture/Quembimain.h"

namespace {

// The web engine will not start its sandbox for root and then ends the program without a
// word; the user is told instead, unless the sandbox was turned off on purpose.
bool WebEngineCanStart(const ravelo::TQuembiArgs& args) {
  if (::geteuid() != 0 || !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) return true;
  if (!args.Language.empty()) {
    if (const std::string file = ravelo::ResolveLanguageFile(args.Language); !file.empty()) ravelo::LoadMessages(file);
  }
  ravelo::ShowAppError(ravelo::Translate(
      "Messages.SandboxRoot",
      "Quembi non può mostrare pagine web come root: il motore web non avvia la sua sandbox per root. Avviare "
      "Quembi come utente normale, oppure impostare QTWEBENGINE_DISABLE_SANDBOX=1 per usarlo senza sandbox."));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread: a session without a bus gets none started for us.
  ravelo::platform::StartNoSessionBus();
  // The web engine shares its drawing contexts with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  const ravelo::TQuembiArgs args = ravelo::ParseQuembiArgs(std::vector<std::string>(argv + 1, argv + argc));
  if (!ravelo::XDisplayAnswers("Quembi", argv[0], args.Language)) return 1;
  ravelo::TApplication app(argc, argv);
  ravelo::SetApplicationTitle("Quembi");
  if (!args.Error.empty()) {
    ravelo::ShowAppError(args.Error);
    return 2;
  }
  if (!WebEngineCanStart(args)) return 1;
  // A picture saved over a file of the user's is written beside it first: what a kill left of
  // such a write is recorded in the user data folder and goes now.
  ravelo::SetTemporaryFileJournal(ravelo::GetAppDataFolder() + "Temporanei/");
  ravelo::RemoveTemporaryLeftovers("", {});
  ravelo::TFormQuembiMain window(args);
  // Ended by the desktop during a capture, the window goes as on a close: the capture's file
  // half written goes with it.
  ravelo::platform::QuitOnTermination();
  window.show();
  return app.exec();
}
