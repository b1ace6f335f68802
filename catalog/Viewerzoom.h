#pragma once

#include "imaging/Rawimg.h"

// The zoom of the main window's viewer: the steps of the zoom buttons and the size and draw
// style a zoom value gives the viewer.
namespace ravelo {

inline constexpr int kZoomStep = 10;

// What SetZoom does to the viewer. Apply is false when nothing changes; KeepStyle leaves the
// viewer's draw style as it was.
struct TViewerZoom {
  bool Apply = false;
  int Width = 0;
  int Height = 0;
  TDrawStyle Style = dsDraw;
  bool KeepStyle = false;
};

// zoom 0 fits the viewer into the box (the scroll area less 4 pixels each way): with
// "Margini" down the picture keeps its proportions, with "Adatta" it is stretched, with
// neither the size is set and the style kept. 100 shows the picture 1:1; any other positive
// value scales it. A negative value or a viewer without a picture changes nothing.
TViewerZoom ComputeViewerZoom(int zoom, int bitmapWidth, int bitmapHeight, int boxWidth, int boxHeight,
                              bool marginiDown, bool adattaDown);

}  // namespace ravelo
