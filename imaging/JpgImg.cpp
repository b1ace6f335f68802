/*
 * Decodes and encodes JPEG through libjpeg, with the compressed bytes in data_ and the decoded
 * picture in picture_. Loading and the setters that affect decoding run Decode at once, so the
 * picture follows the options. SaveToStream encodes picture_ and leaves data_ alone. Both
 * directions run their libjpeg calls inside Guarded, with the library's state in a local struct
 * outside it, so that a library error comes back as a false result, the state is released, and an
 * EJPEGException follows.
 */
#include "imaging/JpgImg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "foundation/StopRequest.h"
#include "imaging/Graphicfiles.h"
#include "imaging/Rawrgb.h"

namespace ravelo {

namespace {

// libjpeg's default error handler ends the process: this one jumps back to the caller,
// which raises EJPEGException with the library's message. Messages are not printed;
// warnings are only counted.
struct TErrorManager {
  // Must stay the first member: libjpeg knows only this part, and ErrorExit casts its address back
  // to the whole TErrorManager.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this handler never returns. The text is formatted before the jump, while
// cinfo still holds the error's details.
void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void OutputMessage(j_common_ptr) {}

void InstallErrorManager(jpeg_common_struct& cinfo, TErrorManager& err) {
  // jpeg_std_error fills in the complete table, so the replacements have to come after it.
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.output_message = OutputMessage;
  err.pub.trace_level = 0;
  err.message[0] = '\0';
}

// Runs body with the error manager's jump target set: false when libjpeg failed. body may
// hold no object with a destructor across a libjpeg call, since the jump skips destructors.
template <typename F>
bool Guarded(TErrorManager& err, F&& body) {
  // setjmp gives 0 when the target is set and 1 when ErrorExit jumps here. The target is valid
  // only while Guarded runs, so library calls that can fail belong in body.
  if (setjmp(err.jump)) return false;
  body();
  return true;
}

J_DCT_METHOD DctOf(TDCTMethod method) {
  switch (method) {
    case TDCTMethod::FastInteg: return JDCT_IFAST;
    case TDCTMethod::FloatingPoint: return JDCT_FLOAT;
    default: return JDCT_ISLOW;
  }
}

}  // namespace

TJPEGImage::TJPEGImage() = default;

// The option is stored before decoding and stays changed if Decode throws. With data loaded, each
// call costs a full decode, even when the value is the same.
void TJPEGImage::SetOption(bool& option, bool value) {
  option = value;
  Decode();
}

void TJPEGImage::SetNumOfColors(TNumOfColors value) {
  numOfColors_ = value;
  Decode();
}
void TJPEGImage::SetDCTMethod(TDCTMethod value) {
  dctMethod_ = value;
  Decode();
}
void TJPEGImage::SetDither(TDither value) {
  dither_ = value;
  Decode();
}
void TJPEGImage::SetFastProcessing(bool value) { SetOption(fastProcessing_, value); }
void TJPEGImage::SetGrayScale(bool value) { SetOption(grayScale_, value); }
void TJPEGImage::SetNoSmooth(bool value) { SetOption(noSmooth_, value); }
void TJPEGImage::SetOnePass(bool value) { SetOption(onePass_, value); }
// No new decoding, as the quality is used only by SaveToStream.
void TJPEGImage::SetQuality(int value) { quality_ = std::clamp(value, 0, 100); }
// At least 1, because Progress divides by it.
void TJPEGImage::SetProgressStep(int value) { progressStep_ = std::clamp(value, 1, 100); }

void TJPEGImage::SetFileName(const std::string& fileName) {
  if (fileName.empty()) {
    data_.clear();
    picture_ = QImage();
  } else {
    LoadFromMemory(ReadPictureFile(fileName));
  }
  // Set last, so a file that cannot be read or decoded leaves the old name in place.
  fileName_ = fileName;
}

void TJPEGImage::LoadFromMemory(std::string_view bytes) {
  std::string previous = std::move(data_);
  data_.assign(bytes);
  try {
    Decode();
  } catch (...) {
    // Decode replaces picture_ only at its very end, so putting the old bytes back leaves data and
    // picture matching as before.
    data_ = std::move(previous);
    throw;
  }
}

// last starts at 0, so 0 percent is never reported.
void TJPEGImage::Progress(std::uint64_t done, std::uint64_t total, int& last) {
  if (total == 0) return;
  const int percent = static_cast<int>(done * 100 / total);
  // Reports only exact multiples of the step, once each. With a step of 10, a picture of 7 rows
  // passes 14, 28, 42, 57, 71 and 85 percent unreported and reports only 100.
  if (percent == last || percent % progressStep_ != 0) return;
  last = percent;
  if (OnProgress) OnProgress(*this);
}

void TJPEGImage::Decode() {
  // Without data the picture stays: it may be a bitmap assigned for encoding.
  if (data_.empty()) return;
  // Lives outside the guarded body, so its destructor runs after a library error as well as after
  // an exception. created is set once the decompressor exists, and only then is it destroyed.
  struct TState {
    jpeg_decompress_struct cinfo{};
    TErrorManager err{};
    bool created = false;
    QImage image;
    ~TState() {
      if (created) jpeg_destroy_decompress(&cinfo);
    }
  } s;
  InstallErrorManager(*reinterpret_cast<jpeg_common_struct*>(&s.cinfo), s.err);
  auto applyOptions = [&] {
    jpeg_decompress_struct& c = s.cinfo;
    c.quantize_colors = numOfColors_ != TNumOfColors::TrueColor;
    if (c.quantize_colors) c.desired_number_of_colors = numOfColors_ == TNumOfColors::_16 ? 16 : 256;
    c.dct_method = DctOf(dctMethod_);
    c.dither_mode = dither_ == TDither::None ? JDITHER_NONE : dither_ == TDither::FS ? JDITHER_FS : JDITHER_ORDERED;
    // Comes after the separate options so that it overrides the chosen DCT method and dithering.
    if (fastProcessing_) {
      c.two_pass_quantize = FALSE;
      c.dither_mode = JDITHER_ORDERED;
      if (!c.quantize_colors) c.desired_number_of_colors = 216;
      c.dct_method = JDCT_IFAST;
      c.do_fancy_upsampling = FALSE;
    }
    if (grayScale_) c.out_color_space = JCS_GRAYSCALE;
    if (noSmooth_) c.do_fancy_upsampling = FALSE;
    if (onePass_) c.two_pass_quantize = FALSE;
  };
  const bool ok = Guarded(s.err, [&] {
    jpeg_create_decompress(&s.cinfo);
    s.created = true;
    applyOptions();
    jpeg_mem_src(&s.cinfo, reinterpret_cast<const unsigned char*>(data_.data()), static_cast<unsigned long>(data_.size()));
    jpeg_read_header(&s.cinfo, TRUE);
    // jpeg_read_header resets these fields to the library's defaults, so the options have to be
    // set after it and before jpeg_start_decompress.
    applyOptions();
    // Colour pictures come out as RGB whatever the file's colour space.
    if (!grayScale_ && s.cinfo.num_components != 1) s.cinfo.out_color_space = JCS_RGB;
    // Tested from the header alone, before the picture is allocated. The product is 64-bit: 65500
    // x 65500 is already beyond a 32-bit int.
    if (std::int64_t{s.cinfo.image_width} * s.cinfo.image_height > kMaxFilePixels)
      ERREXIT1(&s.cinfo, JERR_IMAGE_TOO_BIG, static_cast<unsigned>(kMaxFilePixels));
    jpeg_start_decompress(&s.cinfo);
    const int components = s.cinfo.out_color_components;
    if (components != 1 && components != 3) ERREXIT(&s.cinfo, JERR_CONVERSION_NOTIMPL);
    // Reduced colours and plain grey both arrive as one byte per pixel, which matches Indexed8, so
    // the rows can be read straight into the image.
    const bool indexed = s.cinfo.quantize_colors || components == 1;
    s.image = QImage(static_cast<int>(s.cinfo.output_width), static_cast<int>(s.cinfo.output_height),
                     indexed ? QImage::Format_Indexed8 : QImage::Format_RGB888);
    if (s.image.isNull()) ERREXIT1(&s.cinfo, JERR_OUT_OF_MEMORY, 0);
    if (indexed) {
      // The library's colour map, or a grey ramp for unreduced grey.
      const int colours = s.cinfo.quantize_colors ? s.cinfo.actual_number_of_colors : 256;
      s.image.setColorCount(colours);
      for (int i = 0; i < colours; ++i) {
        int rgb[3] = {i, i, i};
        // A grey picture has a single row in the colour map, which then serves red, green and blue
        // alike.
        if (s.cinfo.quantize_colors)
          for (int c = 0; c < 3; ++c) rgb[c] = s.cinfo.colormap[components == 1 ? 0 : c][i];
        s.image.setColor(i, qRgb(rgb[0], rgb[1], rgb[2]));
      }
    }
    int last = 0;
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
      // The exception is thrown from this loop and not from inside a library call; on the way out
      // TState releases the decompressor, and picture_ keeps its old content.
      if (s.cinfo.output_scanline % 16 == 0) ThrowIfStopped();
      JSAMPROW row = s.image.scanLine(static_cast<int>(s.cinfo.output_scanline));
      jpeg_read_scanlines(&s.cinfo, &row, 1);
      Progress(s.cinfo.output_scanline, s.cinfo.output_height, last);
    }
    jpeg_finish_decompress(&s.cinfo);
  });
  if (!ok) throw EJPEGException(s.err.message);
  // libjpeg carries on after damaged data and only counts a warning; such a picture is rejected
  // here, before it can replace picture_.
  if (s.err.pub.num_warnings > 0) throw EJPEGException(kJpegWarningsText);
  picture_ = s.image;
}

void TJPEGImage::SaveToStream(std::string& out) {
  if (picture_.isNull()) return;
  // libjpeg-turbo reads blue-green-red rows itself; other layouts are converted once.
  const bool bgr = picture_.format() == QImage::Format_BGR888;
  const QImage rgb = bgr ? picture_ : picture_.convertToFormat(QImage::Format_RGB888);
  if (rgb.isNull()) throw EJPEGException("Insufficient memory");
  struct TState {
    jpeg_compress_struct cinfo{};
    TErrorManager err{};
    bool created = false;
    // Null and 0 make jpeg_mem_dest allocate the output with malloc, which is why the destructor
    // uses free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ~TState() {
      if (created) jpeg_destroy_compress(&cinfo);
      std::free(buffer);
    }
  } s;
  InstallErrorManager(*reinterpret_cast<jpeg_common_struct*>(&s.cinfo), s.err);
  const bool ok = Guarded(s.err, [&] {
    jpeg_create_compress(&s.cinfo);
    s.created = true;
    s.cinfo.image_width = static_cast<JDIMENSION>(rgb.width());
    s.cinfo.image_height = static_cast<JDIMENSION>(rgb.height());
    s.cinfo.input_components = 3;
    s.cinfo.in_color_space = bgr ? JCS_EXT_BGR : JCS_RGB;
    // Needs in_color_space set beforehand, and overwrites the other parameters, so the settings of
    // this object follow it.
    jpeg_set_defaults(&s.cinfo);
    jpeg_default_colorspace(&s.cinfo);
    if (grayScale_) jpeg_set_colorspace(&s.cinfo, JCS_GRAYSCALE);
    s.cinfo.dct_method = DctOf(dctMethod_);
    // Optimised Huffman tables give a smaller file but take an extra pass over the data.
    s.cinfo.optimize_coding = !fastProcessing_;
    // FALSE allows quantisation values above 255 at very low quality: at quality 1 the scale is
    // 5000 percent, so a table entry of 16 becomes 800.
    jpeg_set_quality(&s.cinfo, quality_, FALSE);
    // Builds its scan list from the colour space and component count, so it must come after the
    // switch to grey.
    if (Progressive) jpeg_simple_progression(&s.cinfo);
    jpeg_mem_dest(&s.cinfo, &s.buffer, &s.size);
    jpeg_start_compress(&s.cinfo, TRUE);
    int last = 0;
    while (s.cinfo.next_scanline < s.cinfo.image_height) {
      if (s.cinfo.next_scanline % 16 == 0) ThrowIfStopped();
      JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(s.cinfo.next_scanline)));
      jpeg_write_scanlines(&s.cinfo, &row, 1);
      Progress(s.cinfo.next_scanline, s.cinfo.image_height, last);
    }
    jpeg_finish_compress(&s.cinfo);
  });
  if (!ok) throw EJPEGException(s.err.message);
  // buffer and size hold the whole picture only after jpeg_finish_compress, so nothing is appended
  // to out when the encoding fails.
  out.append(reinterpret_cast<const char*>(s.buffer), s.size);
}

void TJPEGImage::SaveToFile(const std::string& fileName) {
  std::string bytes;
  // Encoded completely in memory first, so a failed or stopped encoding never touches the file.
  SaveToStream(bytes);
  WritePictureFile(fileName, bytes);
}

}  // namespace ravelo
