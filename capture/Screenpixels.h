#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <memory>

#include "imaging/Rawbmp.h"

// Screen pixels into bitmaps, for the capture component, its pick forms and the capture
// commands. GUI thread only: the reader keeps its shared-memory segment between grabs.
namespace ravelo {

// A new bitmap with the screen's pixels in the rectangle (virtual-screen coordinates). An
// empty rectangle gives an empty bitmap without asking the X server; the parts of the
// rectangle outside the screen come out black. nullptr when the screen cannot be read.
std::unique_ptr<TRawBMP> GrabScreenBitmap(const QRect& rect);
// The same into a bitmap of the caller, sized to the rectangle (a bitmap that has that size
// already keeps its memory); false when the screen cannot be read.
bool GrabScreenInto(TRawBMP& bitmap, const QRect& rect);

// A new bitmap with the part of the source (top-left origin) that the rectangle covers; the
// parts of the rectangle outside the source come out black.
std::unique_ptr<TRawBMP> CutBitmap(const TRawBMP& source, const QRect& part);

// A QImage (Format_BGR888) over the bitmap's own pixels that takes the bitmap over: the
// bitmap lives as long as the image or any copy of it, without its pixels being copied.
QImage TakeAsImage(std::unique_ptr<TRawBMP> bitmap);

// The rectangle between two corners, smaller values first: its size is the corners'
// distance, so two equal corners give an empty rectangle.
QRect NormalizeRect(QPoint a, QPoint b);
// The same for a rectangle whose width or height may be negative (its right edge left of its
// left one, or its bottom above its top).
QRect NormalizeRect(const QRect& rect);

}  // namespace ravelo
