#pragma once

#include "imaging/Raw256.h"
#include "imaging/Rawbmp.h"

// The pixel filters of the image editor: the colour adjustments behind the colour sliders and
// lenses, the named effects, the blur of the drop shadow and the two rotations. Every filter
// works on the pixel rows of a TRawBMP (row 0 at the bottom), keeps no state between calls and
// touches no window-system resource, so it runs on any thread. Random filters draw from the
// calling thread's RandomSource, in the order each filter states.
//
// In-place filters read the bitmap they write: rows go from row 0 upward, each row from left
// to right, and a read sees the pixels already rewritten. A bitmap without rows or columns is
// left unchanged. Amounts of any size are safe: arithmetic that could overflow is done wide,
// and sample coordinates are wrapped into the source. Under a stop request (see StopRequest.h)
// a filter stops between rows or blocks with EStopped and leaves its bitmap part done.
namespace ravelo {

// Channel offsets: each channel byte v becomes clamp(v + offset).
void AdjustRgb(TRawBMP& bitmap, int red, int green, int blue);
// d = (amount * |128 - v|) div 256; v < 127 becomes clamp(v - d), else clamp(v + d).
void AdjustContrast(TRawBMP& bitmap, int amount);
// 256 keeps the colours, 0 gives grey, a negative amount counts as 0.
void AdjustSaturation(TRawBMP& bitmap, int amount);
// Negative darkens toward 0, positive brightens toward 255, in 1/256 steps.
void AdjustLightness(TRawBMP& bitmap, int amount);

// Every channel becomes (B + G + R) div 3.
void GrayscaleFilter(TRawBMP& bitmap);
void InvertFilter(TRawBMP& bitmap);
// Mirror left-right.
void FlipFilter(TRawBMP& bitmap);
// Mirror top-bottom.
void FlopFilter(TRawBMP& bitmap);
// Each channel in the order B, G, R: clamp(Random(a) + c - a div 2).
void ColorNoiseFilter(TRawBMP& bitmap, int amount);
// One n = Random(a) - a div 2 per pixel, added to every channel.
void MonoNoiseFilter(TRawBMP& bitmap, int amount);
// Each channel becomes the mean of the four pixels amount columns and rows away diagonally
// (clamped to the picture).
void SplitBlurFilter(TRawBMP& bitmap, int amount);
// SplitBlurFilter(1), (2), ... (amount); nothing for amount <= 0.
void GaussianBlurFilter(TRawBMP& bitmap, int amount);
// clamp((256 * centre - 16 * the eight neighbours amount pixels away) div 128).
void SharpenFilter(TRawBMP& bitmap, int amount);
// Row k moves to row (k + amount) mod Height: the picture moves up and wraps around.
void HShiftFilter(TRawBMP& bitmap, int amount);
// Column j moves to column (j + amount) mod Width: the picture moves right and wraps around.
void VShiftFilter(TRawBMP& bitmap, int amount);
// Each target pixel takes a source pixel up to amount pixels away at random. Source and
// target may be the same bitmap; the target takes the source's size.
void SprayFilter(const TRawBMP& source, TRawBMP& target, int amount);
// Relief from each pixel and its upper-right neighbour; pictures smaller than 2 x 2 are left
// unchanged.
void EmbossFilter(TRawBMP& bitmap);
// Fills blocks of blockWidth x blockHeight from (0, 0) with one sample each; nothing when
// either size is 0 or less.
void MosaicFilter(TRawBMP& bitmap, int blockWidth, int blockHeight);

// Rotation about (cx, cy) (bitmap coordinates, row 0 at the bottom) by angle degrees,
// nearest pixel in 16.16 fixed point. The source repeats outside its own area. The target
// may have another size: the source is then centred on it.
void RotateFilter(const TRawBMP& source, TRawBMP& target, int cx, int cy, double angle);
// The same mapping with bilinear sampling in single precision.
void SmoothRotateFilter(const TRawBMP& source, TRawBMP& target, int cx, int cy, double angle);
// Lens distortion around the centre with radius amount * Width; pixels at or beyond the
// radius keep the source pixel. The target takes the source's size; it may be the source.
void FishEyeFilter(const TRawBMP& source, TRawBMP& target, double amount);
// Swirl around the centre, turning by r / amount radians at distance r; amount 0 copies the
// source. The target takes the source's size; it may be the source.
void TwistFilter(const TRawBMP& source, TRawBMP& target, int amount);
// The same on an 8-bit bitmap: AdjustRgb moves the colour table; the other adjustments put
// each index byte through their table (saturation: clamp(v + alpha[v])); Grayscale turns the
// table into greys and each index into the grey of its entry; the filters below treat the
// index bytes as single-channel pixels, ColorNoise being MonoNoise; Emboss and Mosaic leave
// the bitmap as it is. SmoothRotate, FishEye and Twist take 24-bit bitmaps only.
void AdjustRgb(TRaw256& bitmap, int red, int green, int blue);
void AdjustContrast(TRaw256& bitmap, int amount);
void AdjustSaturation(TRaw256& bitmap, int amount);
void AdjustLightness(TRaw256& bitmap, int amount);
void GrayscaleFilter(TRaw256& bitmap);
void InvertFilter(TRaw256& bitmap);
void FlipFilter(TRaw256& bitmap);
void FlopFilter(TRaw256& bitmap);
void ColorNoiseFilter(TRaw256& bitmap, int amount);
void MonoNoiseFilter(TRaw256& bitmap, int amount);
void SplitBlurFilter(TRaw256& bitmap, int amount);
void GaussianBlurFilter(TRaw256& bitmap, int amount);
void SharpenFilter(TRaw256& bitmap, int amount);
void HShiftFilter(TRaw256& bitmap, int amount);
void VShiftFilter(TRaw256& bitmap, int amount);
void SprayFilter(const TRaw256& source, TRaw256& target, int amount);
void EmbossFilter(TRaw256& bitmap);
void MosaicFilter(TRaw256& bitmap, int blockWidth, int blockHeight);
void RotateFilter(const TRaw256& source, TRaw256& target, int cx, int cy, double angle);

// The angle of (dx, dy) in single precision: +-pi/2 when dx is 0, else arctan(dy / dx), plus
// pi when dx < 0.
float TwistAngleHelper(float dx, float dy);

}  // namespace ravelo
