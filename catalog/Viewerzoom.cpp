/*
 * Works out the viewer's size and draw style from a zoom value and leaves applying them to the
 * caller.
 */
#include "catalog/Viewerzoom.h"

#include <cstdint>

namespace ravelo {

TViewerZoom ComputeViewerZoom(int zoom, int bitmapWidth, int bitmapHeight, int boxWidth, int boxHeight,
                              bool marginiDown, bool adattaDown) {
  TViewerZoom result;
  if (bitmapWidth <= 0 || bitmapHeight <= 0 || zoom < 0) return result;
  result.Apply = true;
  if (zoom == 0) {
    result.Width = boxWidth - 4;
    result.Height = boxHeight - 4;
    if (marginiDown)
      result.Style = dsResize;
    else if (adattaDown)
      result.Style = dsStretch;
    else
      result.KeepStyle = true;
  } else if (zoom == 100) {
    result.Width = bitmapWidth;
    result.Height = bitmapHeight;
    result.Style = dsDraw;
  } else {
    // Multiplied in 64 bits, so a wide bitmap at a high zoom does not overflow the product; the
    // division drops the fraction, so 333 pixels at 50 give 166.
    result.Width = static_cast<int>(std::int64_t{bitmapWidth} * zoom / 100);
    result.Height = static_cast<int>(std::int64_t{bitmapHeight} * zoom / 100);
    result.Style = dsResize;
  }
  return result;
}

}  // namespace ravelo
