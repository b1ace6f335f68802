// Any bytes as a PDF report template: every section makes its item or is refused by name, and
// a page of one capture laid out by what was made is printed and saved without a fault
// (errors of the PDF library are its answers).
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QImage>

#include "catalog/CatalogStore.h"
#include "catalog/Datamodule.h"
#include "foundation/Exception.h"
#include "imaging/Bmpfile.h"
#include "output/Pdfcanvas.h"
#include "tests/fuzz/designer/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravelo;
  const std::string folder = fuzz::PrepareDesignerFuzzing();
  static const std::string capture = [&] {
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    SaveBmpFile(picture, folder + "Capture_0.bmp");
    return folder + "Capture_0.bmp";
  }();
  const std::string file =
      fuzz::WriteFuzzFile("report.scm", std::string(reinterpret_cast<const char*>(data), size));

  TFormPdfCanvas canvas;
  for (const std::string& failure : canvas.LoadReportTemplate(file))
    if (failure.size() < 3 || failure.front() != '[') std::abort();
  const auto screens = CreateScreensTable();
  const auto extra = CreateExtraTable();
  CaptureRow row;
  row.Path = capture;
  row.Width = 32;
  row.Height = 24;
  row.Title = "Titolo";
  CatalogStore store(*screens, *extra);
  store.Append(row);
  store.AppendMetadata(row);
  try {
    canvas.BeginReport(folder + "report.pdf", false, 32, 24);
    canvas.RenderReportPage(*screens, *extra, false);
    canvas.EndReport();
  } catch (const Exception& e) {
    if (std::string(e.what()).empty()) std::abort();
  }
  return 0;
}
