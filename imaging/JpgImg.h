#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <QImage>

#include "foundation/Exception.h"

// TJPEGImage: JPEG files to bitmaps and bitmaps to JPEG files through libjpeg. It holds the
// compressed data last loaded and a picture decoded from it with the current options; the
// options' setters decode again, so the picture always shows them. It is no widget: it may
// be used on any thread (one at a time).
namespace ravelo {

// The wrapper's failures: "There are warnings" for a decode the library warned about, else
// libjpeg's own message.
class EJPEGException : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr const char* kJpegWarningsText = "There are warnings";

enum class TNumOfColors { _16, _256, TrueColor };
enum class TDCTMethod { Integ, FastInteg, FloatingPoint };
enum class TDither { None, FS, Ordered };

class TJPEGImage {
 public:
  TJPEGImage();

  // Reads the whole file and decodes it (EFileError when it cannot be read); an empty name
  // empties the data and clears the picture. A failed decode raises and leaves the name,
  // the data and the picture as they were.
  void SetFileName(const std::string& fileName);
  const std::string& FileName() const { return fileName_; }
  void LoadFromFile(const std::string& fileName) { SetFileName(fileName); }
  // The same from bytes in memory; empty bytes leave the picture.
  void LoadFromMemory(std::string_view bytes);

  // Decodes the held data into the picture with the current options; EJPEGException on a
  // library error or warning, the picture unchanged; stopped work (StopRequest.h) stops between
  // bands of rows, the picture unchanged too. Without data nothing changes.
  void Decode();

  // The picture: Format_Indexed8 with its colour table for a reduced or grey decode, else
  // Format_RGB888. Set it to encode a bitmap.
  QImage& Picture() { return picture_; }
  const QImage& Picture() const { return picture_; }

  // Encodes the picture as 24-bit (or grey) JPEG and appends it; nothing without a picture.
  void SaveToStream(std::string& out);
  // Through a temporary file renamed over fileName; EFileError when it cannot be written.
  void SaveToFile(const std::string& fileName);

  // Decoding options; each setter stores and decodes again.
  TNumOfColors NumOfColors() const { return numOfColors_; }
  void SetNumOfColors(TNumOfColors value);
  TDCTMethod DCTMethod() const { return dctMethod_; }
  void SetDCTMethod(TDCTMethod value);
  TDither Dither() const { return dither_; }
  void SetDither(TDither value);
  // Fast decoding switches; when encoding, no optimised Huffman tables.
  bool FastProcessing() const { return fastProcessing_; }
  void SetFastProcessing(bool value);
  // Decodes to grey; encodes as grey.
  bool GrayScale() const { return grayScale_; }
  void SetGrayScale(bool value);
  bool NoSmooth() const { return noSmooth_; }
  void SetNoSmooth(bool value);
  bool OnePass() const { return onePass_; }
  void SetOnePass(bool value);

  // Encoding quality 0 to 100 (values outside are limited).
  int Quality() const { return quality_; }
  void SetQuality(int value);
  bool Progressive = false;
  // Progress in steps of 1 to 100 percent (values outside are limited).
  int ProgressStep() const { return progressStep_; }
  void SetProgressStep(int value);
  std::function<void(TJPEGImage& sender)> OnProgress;

 private:
  void SetOption(bool& option, bool value);
  // Calls OnProgress when done lines of total reach a new multiple of the step.
  void Progress(std::uint64_t done, std::uint64_t total, int& last);

  std::string data_;
  std::string fileName_;
  QImage picture_;
  TNumOfColors numOfColors_ = TNumOfColors::_256;
  TDCTMethod dctMethod_ = TDCTMethod::Integ;
  TDither dither_ = TDither::FS;
  bool fastProcessing_ = false;
  bool grayScale_ = false;
  bool noSmooth_ = false;
  bool onePass_ = false;
  int quality_ = 75;
  int progressStep_ = 10;
};

}  // namespace ravelo
