/*
 * Shows one bitmap in a widget, choosing its place, scaling and overlay anew at each paint.
 * SetBitmap and LoadFromFile settle what bitmap_ points to, and made_ owns it only when
 * LoadFromFile had to create it. PictureRect turns the style and sizes into a rectangle that the
 * fitted and centred styles, the overlay and PixelAt share, so a point maps to the pixel drawn
 * there. SetBitmap and LoadFromFile request no repaint themselves.
 */
#include "imaging/Rawimg.h"

#include <cmath>
#include <memory>

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include "foundation/Support/Supportfiles.h"
#include "imaging/Rawbmp.h"

namespace ravelo {

TRawIMG::TRawIMG(QWidget* owner) : QWidget(owner) {
  // Painting covers every pixel: no background erase, no flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setGeometry(x(), y(), 100, 100);
}

TRawIMG::~TRawIMG() = default;

void TRawIMG::SetBitmap(TRawRGB* bitmap) {
  bitmap_ = bitmap;
  // Showing another bitmap frees the one created here, while passing that same one back in keeps
  // it alive.
  if (bitmap != made_.get()) made_.reset();
  // With no bitmap the data type stays as it was, and the next LoadFromFile creates a bitmap of
  // that type.
  if (!bitmap) return;
  dataType_ = dynamic_cast<TRaw256*>(bitmap) ? dtRaw256 : dtRawBMP;
  if (autoSize_) resize(bitmap->Width(), bitmap->Height());
}

void TRawIMG::LoadFromFile(const std::string& fileName) {
  if (!FileExists(fileName)) return;
  if (!bitmap_) {
    if (dataType_ == dtRaw256)
      made_ = std::make_unique<TRaw256>();
    else
      made_ = std::make_unique<TRawBMP>();
    bitmap_ = made_.get();
  }
  // Whatever is not a TRaw256 is taken to be a TRawBMP; the static_cast does not check it.
  if (auto* indexed = dynamic_cast<TRaw256*>(bitmap_))
    indexed->LoadFromFile(fileName, convert256_);
  else
    static_cast<TRawBMP*>(bitmap_)->LoadFromFile(fileName);
  if (autoSize_) resize(bitmap_->Width(), bitmap_->Height());
}

void TRawIMG::SetDrawStyle(TDrawStyle style) {
  drawStyle_ = style;
  update();
}

void TRawIMG::SetBilinearResize(bool value) {
  bilinearResize_ = value;
  update();
}

void TRawIMG::SetAutoSize(bool value) {
  autoSize_ = value;
  if (value && bitmap_) resize(bitmap_->Width(), bitmap_->Height());
}

void TRawIMG::SetConvert_256(TConversionMode value) {
  // Takes effect at the next load; a picture already reduced is not converted again.
  convert256_ = value;
  update();
}

void TRawIMG::SetFileName(const std::string& fileName) {
  if (fileName.empty()) SetBitmap(nullptr);
  // Stored before loading, so the new name stays even when the load throws.
  fileName_ = fileName;
  LoadFromFile(fileName);
  update();
}

std::uint32_t TRawIMG::Color() const {
  const QColor c = palette().color(QPalette::Window);
  return std::uint32_t(c.blue()) << 16 | std::uint32_t(c.green()) << 8 | std::uint32_t(c.red());
}

void TRawIMG::SetColor(std::uint32_t colour) {
  QPalette p = palette();
  // Red is the low byte here, the reverse of the order in QRgb.
  p.setColor(QPalette::Window, QColor(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF));
  setPalette(p);
  update();
}

std::unique_ptr<TRawRGB> TRawIMG::Smoothed(int w, int h) const {
  std::unique_ptr<TRawRGB> copy;
  if (auto* indexed = dynamic_cast<const TRaw256*>(bitmap_)) {
    auto table = std::make_unique<TRaw256>();
    // The indexes mean nothing without their table, so the copy gets the same one.
    table->Colors() = indexed->Colors();
    copy = std::move(table);
  } else {
    copy = std::make_unique<TRawBMP>();
  }
  // The size must be set first, because SmoothResize is given only the target bitmap.
  copy->SetSize(w, h);
  bitmap_->SmoothResize(*copy);
  return copy;
}

void TRawIMG::FillAround(QPainter& painter, const QRect& picture) const {
  // For a picture within the control this is the control minus the picture. Where the picture
  // sticks out, the extra strips lie outside the control and the painter clips them.
  const QRegion around = QRegion(rect()).xored(QRegion(picture));
  for (const QRect& r : around) painter.fillRect(r, palette().color(QPalette::Window));
}

QRect TRawIMG::PictureRect() const {
  if (!bitmap_) return {};
  const int W = width(), H = height(), w = bitmap_->Width(), h = bitmap_->Height();
  switch (drawStyle_) {
    case dsStretch:
      return rect();
    case dsResize: {
      // Fit, keeping the aspect ratio, centred along the other direction.
      const float sx = float(W) / float(std::max(w, 1)), sy = float(H) / float(std::max(h, 1));
      float fw, fh;
      int x = 0, y = 0;
      // The smaller scale wins, so both sides fit: a 100 x 100 bitmap in a 200 x 100 control has
      // scales 2 and 1 and is shown 100 x 100 at x = 50.
      if (sx > sy) {
        fw = float(w) * sy, fh = float(H);
        x = static_cast<int>(std::nearbyint((W - fw) / 2));
      } else {
        fh = float(h) * sx, fw = float(W);
        y = static_cast<int>(std::nearbyint((H - fh) / 2));
      }
      return QRect(x, y, static_cast<int>(std::nearbyint(fw)), static_cast<int>(std::nearbyint(fh)));
    }
    case dsCenter:
      // A bitmap larger than the control gets a negative offset and shows its middle: 100 - 150
      // gives -25.
      return QRect((W - w) / 2, (H - h) / 2, w, h);
    case dsDraw:
    case dsTile:
      break;
  }
  return QRect(0, 0, w, h);
}

QPoint TRawIMG::PixelAt(int x, int y) const {
  const QRect r = PictureRect();
  // Also catches the case without a bitmap and keeps the divisor below from being 0.
  if (r.isEmpty()) return QPoint(x, y);
  // The centre of the control's pixel, scaled into the bitmap.
  const auto scale = [](int position, int origin, int shown, int size) {
    // At double size, x = 3 gives 3.5 / 2 = 1.75, so pixel 1. Rounding down rather than towards 0
    // puts a point just left of the picture at -1 instead of on column 0.
    return static_cast<int>(std::floor((position + 0.5 - origin) * size / shown));
  };
  return QPoint(scale(x, r.x(), r.width(), bitmap_->Width()), scale(y, r.y(), r.height(), bitmap_->Height()));
}

void TRawIMG::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const int W = width(), H = height();
  if (!bitmap_) {
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    return;
  }
  const int w = bitmap_->Width(), h = bitmap_->Height();
  switch (drawStyle_) {
    case dsDraw:
      if (w < W || h < H) FillAround(painter, QRect(0, 0, w, h));
      bitmap_->Draw(painter, 0, 0);
      break;
    case dsStretch:
      // Smoothed builds a new bitmap at each paint, and only for a size above 0 both ways.
      if (bilinearResize_ && W > 0 && H > 0)
        Smoothed(W, H)->Draw(painter, 0, 0);
      else
        bitmap_->Stretch(painter, 0, 0, W, H);
      break;
    case dsResize: {
      const QRect r = PictureRect();
      if (r.x() != 0 || r.y() != 0) FillAround(painter, r);
      if (bilinearResize_ && r.width() > 0 && r.height() > 0)
        Smoothed(r.width(), r.height())->Draw(painter, r.x(), r.y());
      else
        bitmap_->Stretch(painter, r.x(), r.y(), r.width(), r.height());
      break;
    }
    case dsTile:
      bitmap_->TileDraw(painter, 0, 0, W, H);
      break;
    case dsCenter: {
      const QRect r = PictureRect();
      if (w < W || h < H) FillAround(painter, r);
      bitmap_->Draw(painter, r.x(), r.y());
      break;
    }
  }
  // A single rectangle cannot describe the tiles, so that style shows no overlay.
  if (!overlay_.isNull() && drawStyle_ != dsTile) {
    // Overlay pixels scale like bitmap pixels: an overlay 50 wide on a bitmap 100 wide shown at
    // 200 comes out 100 wide. Multiplying before dividing keeps the integer result close.
    const QRect r = PictureRect();
    painter.drawImage(QRect(r.topLeft(), QSize(r.width() * overlay_.width() / std::max(w, 1),
                                               r.height() * overlay_.height() / std::max(h, 1))),
                      overlay_);
  }
}

void TRawIMG::SetOverlay(QImage overlay) {
  overlay_ = std::move(overlay);
  update();
}

}  // namespace ravelo
