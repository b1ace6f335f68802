// Annotation layers: loading and burning a layer of 200 objects into a 1920 x 1080 capture
// (the viewer and every export wait on it), loading schemas of growing size, painting a
// huge tiled shape into a small target, and the designer selecting 500 objects with the rubber
// band and moving them by one step.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>

#include <filesystem>
#include <fstream>
#include <memory>

#include "designer/Designerpage.h"
#include "designer/Genericdesigner.h"
#include "designer/Schemarender.h"
#include "foundation/Sharedmodule.h"
#include "renderers/Gpshape.h"

namespace {

using namespace ravelo;

// The application fonts need, and the shipped data as the user data folder (vector
// libraries, fill pictures, tiles and the stamp picture).
void Prepare() {
  static std::unique_ptr<QApplication> app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    SetUserDataDir(std::string(RAVELO_DATA_DIR) + "/");
    return std::make_unique<QApplication>(argc, argv);
  }();
}

std::string Common(int i, int w, int h) {
  const int x = (i * 137) % 1800, y = (i * 71) % 1000;
  return "X=" + std::to_string(x) + "\r\nY=" + std::to_string(y) + "\r\nW=" + std::to_string(w) + "\r\nH=" +
         std::to_string(h) + "\r\nR=0\r\nV=0\r\nO=0\r\nLabel=Oggetto " + std::to_string(i) +
         "\r\nLabelPos=3\r\nLabelVis=1\r\n";
}

// One section of each kind in turn, spread over a full HD picture.
std::string Section(int i) {
  std::string s = "[Oggetto_" + std::to_string(i) + "]\r\n";
  switch (i % 7) {
    case 0:
      return s + Common(i, 160, 90) + "Text=\r\nShape=0\r\nPenColor=255\r\nPenStyle=0\r\nSurfaceType=1\r\nPattern=1\r\n"
                                      "BackColor=16777215\r\nForeColor=0\r\nImage=\r\nPenWidth=3\r\nKindOf=Forma\r\n";
    case 1:
      return s + Common(i, 120, 80) + "Text=\r\nShape=4\r\nPenColor=0\r\nPenStyle=0\r\nSurfaceType=2\r\nPattern=1\r\n"
                                      "BackColor=0\r\nForeColor=0\r\nImage=Trama.bmp\r\nKindOf=Forma\r\n";
    case 2:
      return s + Common(i, 200, 120) + "Text=\r\nDirection=2\r\nCutter=50\r\nPenWidth=3\r\nPenColor=16711680\r\n"
                                       "PenStyle=0\r\nArrowFactor1=12\r\nArrowFactor2=12\r\nArrowEnd=8\r\nKindOf=Linea\r\n";
    case 3:
      return s + Common(i, 100, 60) + "Text=\r\nShape=75\r\nPenColor=0\r\nPenWidth=1\r\nPenStyle=0\r\nBrushStyle=0\r\n"
                                      "BrushColor=255\r\nLibreria=Frecce.lib\r\nSezione=Freccia\r\nKindOf=Vettoriale\r\n";
    case 4:
      return s + Common(i, 96, 96) + "Text=\r\nImagePath=.\\Palette\\Timbro.png\r\nStretch=False\r\nTransparent=True\r\n"
                                     "KindOf=Immagine\r\n";
    case 5:
      return s + Common(i, 240, 60) + "Text=Una nota\xA7su due righe\xA7\r\nFont=DejaVu Sans,12,128,Bold,\r\n"
                                      "Transparent=False\r\nAllowsAlign=True\r\nAlign=CENTER\r\nMultiLine=True\r\nKindOf=Testo\r\n";
    default:
      return s + Common(i, 220, 120) + "Text=<B>Nota</B>\xA7<CENTER>testo</CENTER>\xA7\r\nFont=DejaVu Sans,10,0,\r\n"
                                       "PathT=NotaT.png\r\nPathB=NotaB.png\r\nPathL=NotaL.png\r\nPathR=NotaR.png\r\n"
                                       "PathTL=NotaTL.png\r\nPathTR=NotaTR.png\r\nPathBL=NotaBL.png\r\nPathBR=NotaBR.png\r\n"
                                       "BackColor=12648447\r\nBorderSize=2\r\nTransparent=False\r\nKindOf=Pannello\r\n";
  }
}

// A schema file of n sections below the temporary folder, removed with the object.
class TSchemaFile {
 public:
  explicit TSchemaFile(int n, bool mixed) : path_(std::filesystem::temp_directory_path() / ("bench_layer_" + std::to_string(n) + ".scl")) {
    std::ofstream out(path_, std::ios::binary);
    out << "[*Generale*]\r\nScala=10\r\n";
    for (int i = 0; i < n; ++i) out << Section(mixed ? i : 0);
  }
  ~TSchemaFile() { std::filesystem::remove(path_); }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

void BM_RenderLayerOverFullHd(benchmark::State& state) {
  Prepare();
  const TSchemaFile schema(static_cast<int>(state.range(0)), true);
  TRawBMP picture;
  picture.SetSize(1920, 1080);
  for (auto _ : state) benchmark::DoNotOptimize(RenderSchemaOverImage(schema.Path(), &picture));
}
BENCHMARK(BM_RenderLayerOverFullHd)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_LoadSchema(benchmark::State& state) {
  Prepare();
  const TSchemaFile schema(static_cast<int>(state.range(0)), false);
  for (auto _ : state) benchmark::DoNotOptimize(LoadSchemaLayer(schema.Path()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadSchema)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// A shape tiled with a 1 x 1 picture, side given, painted into 200 x 200 pixels.
void BM_TiledShapeIntoSmallTarget(benchmark::State& state) {
  Prepare();
  TManyShape shape;
  const int side = static_cast<int>(state.range(0));
  shape.SetBounds(0, 0, side, side);
  shape.SetSurfaceType(stBrushImage);
  QImage tile(1, 1, QImage::Format_RGB32);
  tile.fill(Qt::blue);
  shape.SetImage(tile);
  QImage target(200, 200, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&target);
    shape.Paint(painter);
  }
}
BENCHMARK(BM_TiledShapeIntoSmallTarget)->Arg(200)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The designer with 500 objects on a full HD page: a rubber band around all of them, a drag of
// the selection by one step and the page painted as the user then sees it.
void BM_DesignerSelectAllAndMove(benchmark::State& state) {
  Prepare();
  const TSchemaFile schema(static_cast<int>(state.range(0)), true);
  auto designer = std::make_unique<TFormGenericDesigner>();
  designer->setAttribute(Qt::WA_DeleteOnClose, false);
  designer->SetBaseSize(1922, 1082);
  designer->OpenSchema(schema.Path());
  TModificatore& controller = designer->Controller();
  int step = 1;
  for (auto _ : state) {
    designer->SelectInBand({-1, -1}, {4000, 4000});
    const QPoint grab = controller.Frame().topLeft() + QPoint(5, 5);
    controller.FrameMouseDown(Qt::LeftButton, grab, controller.Frame().topLeft());
    controller.FrameMouseMove(Qt::LeftButton, grab + QPoint(step, 0));
    controller.FrameMouseUp(Qt::LeftButton, grab + QPoint(step, 0));
    step = -step;
    benchmark::DoNotOptimize(designer->Page()->Render(true));
  }
  state.counters["selected"] = static_cast<double>(controller.GetSelection().size());
}
BENCHMARK(BM_DesignerSelectAllAndMove)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
