#include "foundation/Application.h"
#include "webcapture/Quembimain.h"

int main(int argc, char** argv) {
  ravelo::TApplication app(argc, argv);
  ravelo::TQuembiMain window;
  window.show();
  return app.exec();
}
