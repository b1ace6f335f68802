#pragma once

#include <cstdint>
#include <memory>

#include <QImage>

#include "imaging/Pngcodec.h"
#include "imaging/Rawbmp.h"

// The effects that turn a picture into a PNG with transparency: torn edges (the picture cut
// along random zig-zag lines, optionally with a coloured cut and a shadow), a drop shadow (the
// picture on a transparent margin, optionally framed, with a shadow) and a transparency mask
// (a grey picture whose white makes the picture transparent). They use no window-system
// resource and run on any thread; the zig-zag draws from the calling thread's RandomSource.
namespace ravelo {

// The colour value that stands for "no colour".
inline constexpr std::int32_t kNoBorderColor = 0x1FFFFFFF;

// Settings of torn edges and drop shadow.
struct TFracture {
  int Step = 15;                  // distance between zig-zag corners, pixels (at least 1 is used)
  int Padding = 10;               // margin on every side, pixels (at least 0 is used)
  std::int32_t BorderColor = 0;   // 0x00BBGGRR along the cut or as a frame; kNoBorderColor: none
  int Shadow = 1;                 // non-zero: draw a shadow
  int ShadowX = 5;                // shadow offset to the right
  int ShadowY = 5;                // shadow offset downward
  int ShadowBlur = 2;             // split blurs of the shadow
};

// The defaults above.
void InitFracture(TFracture& fracture);

// Which side of a cut line becomes transparent.
enum class TCutSide { Above, Below, Left, Right };

// Walks the line from (x1, y1) to (x2, y2) (rows from the top) and at every pixel clears the
// alpha on the given side of it, then paints the pixel in colour unless it is kNoBorderColor.
// The line's own pixels keep their alpha; parts outside the picture are skipped.
void CutAlphaAlongLine(TPngPicture& png, int x1, int y1, int x2, int y2, TCutSide side, std::int32_t colour);
// A zig-zag cut from (x1, y) to (x2, y2): corners every step columns, their rows y + r, y - r,
// y + r ... with r = RandomInt(padding div 2) drawn before each segment.
void CutHorizontalEdge(TPngPicture& png, int x1, int y, int x2, int y2, TCutSide side, int step, int padding,
                       std::int32_t colour);
// The same down a column: corners every step rows, their columns x + r, x - r ...
void CutVerticalEdge(TPngPicture& png, int x, int y1, int x2, int y2, TCutSide side, int step, int padding,
                     std::int32_t colour);
// A bitmap of the picture's size, white where its alpha is 0 and black elsewhere, blurred
// with GaussianBlurFilter(blur) when blur > 0.
std::unique_ptr<TRawBMP> MakeShadowMask(const TPngPicture& png, int blur);
// Lays the mask, moved by (dx, dy), under the transparent pixels of png: black with alpha
// 255 - grey (0 where the grey is 253 or more). Opaque pixels are never touched.
void CompositeShadow(TPngPicture& png, const TRawBMP& mask, int dx, int dy);

// The picture with torn edges: enlarged by Padding on every side, cut along four zig-zag lines
// inset by Padding div 2, with the shadow when asked. The caller owns the result. A result
// beyond the PNG's size limit throws EPNGInvalidNewSize.
std::unique_ptr<TPngPicture> ApplyFracture(const QImage& picture, const TFracture& fracture);
// The picture on a transparent margin of Padding pixels, framed in BorderColor when one is
// set, with the shadow when asked.
std::unique_ptr<TPngPicture> ApplyDropShadow(const QImage& picture, const TFracture& fracture);
// The picture drawn into a new 8-bit grey PNG of its size: each colour becomes the nearest
// grey.
std::unique_ptr<TPngPicture> MakeGreyPicture(const QImage& picture);
// The image, drawn on white, with the mask as its alpha: alpha = 255 - the mask's grey. A mask
// of another size is smooth-resized first; a mask that is not 8-bit grey is turned grey first.
std::unique_ptr<TPngPicture> ApplyTransparencyMask(const QImage& image, const TPngPicture& mask);

}  // namespace ravelo
