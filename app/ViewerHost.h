#pragma once

#include <memory>

#include "catalog/WindowHost.h"

namespace ravelo {

class TRawBMP;

// What the image edit commands ask of the window beyond what every command group may: the
// picture on display replaced, zoomed and shown again from its files. The window passes these on
// to its catalog view, which owns the picture.
class TViewerHost : public TWindowHost {
 public:
  // A new picture on display (crop, resize), shown at the current zoom; the old one is freed.
  virtual void SetViewerBitmap(std::unique_ptr<TRawBMP> bitmap) = 0;
  // The viewer takes the size of the picture at the zoom in use.
  virtual void ApplyZoom() = 0;
  // Shows capture n from its files, with its layer while layers are shown; false when it cannot.
  virtual bool LoadViewerImage(int n) = 0;
};

}  // namespace ravelo
