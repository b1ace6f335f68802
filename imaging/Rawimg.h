#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QPoint>
#include <QRect>
#include <QImage>
#include <QWidget>

#include "imaging/Raw256.h"
#include "imaging/Rawrgb.h"

// TRawIMG: a control that paints one fast bitmap (TRawBMP or TRaw256) in one of five styles,
// optionally smoothed, straight from its pixel memory and without erasing its background
// first. A bitmap given to SetBitmap is borrowed: its owner keeps it alive while it is shown.
// A bitmap the control creates in LoadFromFile is the control's own, freed when another
// bitmap is shown, the file name is cleared or the control goes.
namespace ravelo {

enum TDrawStyle { dsDraw, dsStretch, dsResize, dsTile, dsCenter };
enum TDataType { dtRawBMP, dtRaw256 };

class TRawIMG : public QWidget {
  Q_OBJECT

 public:
  explicit TRawIMG(QWidget* owner = nullptr);
  ~TRawIMG() override;

  // The bitmap shown, borrowed; null when none.
  TRawRGB* Bitmap() const { return bitmap_; }
  // Shows bitmap (borrowed); DataType follows its class; with AutoSize the control takes
  // its size. Does not repaint: the caller updates.
  void SetBitmap(TRawRGB* bitmap);
  // When the file exists: creates a bitmap of DataType when there is none (the control owns
  // it), loads the file into the bitmap shown (EInvalidGraphic for a damaged file) and, with
  // AutoSize, takes its size. A missing file changes nothing.
  void LoadFromFile(const std::string& fileName);

  TDrawStyle DrawStyle() const { return drawStyle_; }
  void SetDrawStyle(TDrawStyle style);
  bool BilinearResize() const { return bilinearResize_; }
  void SetBilinearResize(bool value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  TDataType DataType() const { return dataType_; }
  void SetDataType(TDataType value) { dataType_ = value; }
  TConversionMode Convert_256() const { return convert256_; }
  void SetConvert_256(TConversionMode value);
  const std::string& FileName() const { return fileName_; }
  // An empty name detaches the bitmap; another loads the file.
  void SetFileName(const std::string& fileName);
  // The background colour as 0x00BBGGRR (default the window colour of the palette).
  std::uint32_t Color() const;
  void SetColor(std::uint32_t colour);

  // Where the bitmap is painted in the control for the current style and size (for dsTile
  // the first tile); empty without a bitmap.
  QRect PictureRect() const;
  // The bitmap pixel (column, scan line from the top) under the control's point (x, y);
  // points beside the picture give pixels outside the bitmap.
  QPoint PixelAt(int x, int y) const;
  // A picture painted over the bitmap, scaled as the bitmap is, and never part of it (a null
  // image for none).
  void SetOverlay(QImage overlay);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The same class as the shown bitmap (with its colour table), sized w x h and filled by
  // its SmoothResize.
  std::unique_ptr<TRawRGB> Smoothed(int w, int h) const;
  // Fills the control outside picture with the background colour.
  void FillAround(QPainter& painter, const QRect& picture) const;

  TRawRGB* bitmap_ = nullptr;
  std::unique_ptr<TRawRGB> made_;  // the bitmap LoadFromFile created, while it is shown
  QImage overlay_;
  TDrawStyle drawStyle_ = dsDraw;
  bool bilinearResize_ = false;
  bool autoSize_ = false;
  TDataType dataType_ = dtRawBMP;
  TConversionMode convert256_ = cmGray;
  std::string fileName_;
};

}  // namespace ravelo
