#include <QCoreApplication>

#include "foundation/Application.h"
#include "foundation/Support/Supportmsg.h"
#include "webcapture/Quembiargs.h"
#include "webcapture/Quembimain.h"

int main(int argc, char** argv) {
  // The web engine shares its drawing contexts with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  ravelo::TApplication app(argc, argv);
  ravelo::SetApplicationTitle("Quembi");
  const ravelo::TQuembiArgs args = ravelo::ParseQuembiArgs(std::vector<std::string>(argv + 1, argv + argc));
  if (!args.Error.empty()) {
    ravelo::ShowAppError(args.Error);
    return 2;
  }
  ravelo::TFormQuembiMain window(args);
  window.show();
  return app.exec();
}
