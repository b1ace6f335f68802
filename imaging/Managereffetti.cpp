/*
 * Runs a picture effect chosen by its name, on the whole picture or on a piece that is then put
 * back in its place. ApplyNamedEffect picks the pair of bitmaps, and ApplyToWorkingPair refreshes
 * the target from the source and hands it to the filter of that name. Names beginning with Lens_
 * or Chain_ go to ApplyRecipe, whose recipe may come back here for its steps, so a per-thread list
 * of running recipes cuts cycles. Error texts go through ReportEffectError, to the reporter that
 * was set or else to a default display.
 */
#include "imaging/Managereffetti.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <QApplication>
#include <QThread>

#include "foundation/Exception.h"
#include "foundation/Handover.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "imaging/Effectfilters.h"
#include "imaging/Effects.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

// Read and written under gReporterMutex; the static is built at the first call.
TEffectErrorReporter& Reporter() {
  static TEffectErrorReporter reporter;
  return reporter;
}
std::mutex gReporterMutex;

void ShowEffectError(const std::string& text) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  // A blocking queued call to the caller's own thread would deadlock, so the GUI thread shows the
  // box directly and other threads queue it and wait.
  if (QThread::currentThread() == app->thread())
    ShowAppError(text);
  else
    QMetaObject::invokeMethod(app, HandedOver([text] { ShowAppError(text); }), Qt::BlockingQueuedConnection);
}

void CopyPixels(const TRawBMP& source, TRawBMP& target) {
  // One bitmap passed as both source and target keeps its pixels, so effects then build on each
  // other.
  if (&source == &target) return;
  target.SetSize(source.Width(), source.Height());
  if (source.Size()) std::memcpy(target.Bits(), source.Bits(), source.Size());
}

// The recipes running on this thread, outermost first.
thread_local std::vector<const TEffects*> tActiveRecipes;
thread_local bool tCycleReported = false;

// Runs the recipe name of list, unless it is already running on this thread.
void ApplyRecipe(const TStringList* list, const std::string& effectName, const std::string& recipeName,
                 TRawBMP& target, const TRawBMP& source, int amount) {
  const int index = list ? list->IndexOf(recipeName) : -1;
  if (index < 0) throw Exception("List index out of bounds (-1)");
  auto* recipe = static_cast<TEffects*>(list->Object(index));
  // If chain A calls B and B calls A, the list holds A and B when A comes up again: that step is
  // skipped, and the target keeps the copy of its source.
  if (std::find(tActiveRecipes.begin(), tActiveRecipes.end(), recipe) != tActiveRecipes.end()) {
    if (!tCycleReported) {
      tCycleReported = true;
      ReportEffectError(TranslateFormat("Messages.SequenzaRicorsiva",
                                        "La sequenza di effetti richiama se stessa: il passo \"{0}\" è stato saltato.",
                                        {effectName}));
    }
    return;
  }
  tActiveRecipes.push_back(recipe);
  // The destructor also runs when Apply throws; a recipe left in the list would be skipped on this
  // thread from then on. The report flag is cleared when the outermost recipe ends.
  struct Leave {
    ~Leave() {
      tActiveRecipes.pop_back();
      if (tActiveRecipes.empty()) tCycleReported = false;
    }
  } leave;
  recipe->Apply(target, source, amount);
}

void ApplyToWorkingPair(TRawBMP& target, const TRawBMP& source, const std::string& name, int a) {
  if (name != "Invert" && name != "Flip" && name != "Flop") CopyPixels(source, target);
  if (name == "GaussianBlur") GaussianBlurFilter(target, a);
  else if (name == "HShift") HShiftFilter(target, a);
  else if (name == "VShift") VShiftFilter(target, a);
  else if (name == "SplitBlur") SplitBlurFilter(target, a);
  else if (name == "Sharpen") SharpenFilter(target, a);
  else if (name == "Mosaic") MosaicFilter(target, a, a);
  else if (name == "MonoNoise") MonoNoiseFilter(target, a);
  else if (name == "ColorNoise") ColorNoiseFilter(target, a);
  else if (name == "FishEye") FishEyeFilter(source, target, a);
  else if (name == "Spray") SprayFilter(source, target, a);
  else if (name == "Twist") TwistFilter(source, target, a);
  else if (name == "Grayscale") { if (a > 0) GrayscaleFilter(target); }
  else if (name == "OilPaint") { if (a > 0) OilPaintEffect(target, a); }
  else if (name == "Fog") { if (a > 0) FogEffect(target, a); }
  else if (name == "Invert") InvertFilter(target);
  else if (name == "Flip") FlipFilter(target);
  else if (name == "Flop") FlopFilter(target);
  else if (name == "Emboss") { if (a > 0) EmbossFilter(target); }
  else if (a > 0) {
    // Reached with an amount above 0; otherwise a lens or chain leaves just the copy of the
    // source.
    const std::string kind = TextBefore(name, "_");
    if (kind == "Lens") ApplyRecipe(LensList(), name, TextAfter(name, "_"), target, source, a);
    else if (kind == "Chain") ApplyRecipe(ChainList(), name, TextAfter(name, "_"), target, source, a);
  }
}

}  // namespace

void ApplyNamedEffect(TRawBMP& target, const TRawBMP& source, TRawBMP* piece, int x, int y,
                      const TRawBMP* pieceSource, const std::string& name, int amount) {
  if (!piece) {
    ApplyToWorkingPair(target, source, name, amount);
    return;
  }
  // Without pieceSource the piece is its own source, so nothing refreshes it first.
  ApplyToWorkingPair(*piece, pieceSource ? *pieceSource : *piece, name, amount);
  piece->CopyRect(target, x, y, piece->Width(), piece->Height(), 0, 0);
}

void ApplyNamedEffect(TRawBMP& target, const TRawBMP& source, const std::string& name, int amount) {
  ApplyNamedEffect(target, source, nullptr, 0, 0, nullptr, name, amount);
}

void OilPaintEffect(TRawBMP& bitmap, int amount) {
  MosaicFilter(bitmap, amount, amount);
  SprayFilter(bitmap, bitmap, 3);
}

void FogEffect(TRawBMP& bitmap, int amount) {
  MosaicFilter(bitmap, 2, 2);
  SprayFilter(bitmap, bitmap, amount);
  GaussianBlurFilter(bitmap, 2);
}

void SetEffectErrorReporter(TEffectErrorReporter reporter) {
  std::lock_guard lock(gReporterMutex);
  Reporter() = std::move(reporter);
}

void ReportEffectError(const std::string& text) {
  TEffectErrorReporter reporter;
  {
    // The reporter is copied under the lock and called after its release, so it may itself call
    // SetEffectErrorReporter without locking the mutex twice.
    std::lock_guard lock(gReporterMutex);
    reporter = Reporter();
  }
  if (reporter)
    reporter(text);
  else
    ShowEffectError(text);
}

}  // namespace ravelo
