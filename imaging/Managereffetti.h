#pragma once

#include <functional>
#include <string>

#include "imaging/Rawbmp.h"

// Effects chosen by name: the effect menus, lens and chain steps and the batch job all go
// through ApplyNamedEffect. Names are compared with case: "GaussianBlur", "HShift",
// "VShift", "SplitBlur", "Sharpen", "Mosaic", "MonoNoise", "ColorNoise", "FishEye", "Spray",
// "Twist", "Grayscale", "OilPaint", "Fog", "Invert", "Flip", "Flop", "Emboss",
// "Lens_<lens name>" and "Chain_<chain name>".
namespace ravelo {

// Applies the effect name with amount to target. Target and source have the same size: the
// picture being edited and its clean copy. Except for Invert, Flip and Flop, which act on
// target's current pixels and so accumulate, the source is first copied over the target, so
// the effect is computed afresh. With a piece (a part of the picture at column x, row y, and
// its clean copy pieceSource) the effect works on the piece, which is then copied back into
// target. An unknown name only copies the source. A lens or chain that is not in its list
// throws Exception "List index out of bounds (-1)". A recipe that would run again inside
// itself (a chain reaching itself through its steps) is skipped there and reported once per
// application.
void ApplyNamedEffect(TRawBMP& target, const TRawBMP& source, TRawBMP* piece, int x, int y,
                      const TRawBMP* pieceSource, const std::string& name, int amount);
void ApplyNamedEffect(TRawBMP& target, const TRawBMP& source, const std::string& name, int amount);

// Mosaic of amount, then a spray of 3.
void OilPaintEffect(TRawBMP& bitmap, int amount);
// Mosaic of 2, a spray of amount, then a blur of 2.
void FogEffect(TRawBMP& bitmap, int amount);

// Where the effects report a failing formula or a cut cycle. By default an error box on the
// GUI thread (a worker waits for it), or standard error without an application object.
using TEffectErrorReporter = std::function<void(const std::string& text)>;
// An empty function restores the default.
void SetEffectErrorReporter(TEffectErrorReporter reporter);
void ReportEffectError(const std::string& text);

}  // namespace ravelo
