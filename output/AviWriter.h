#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Exception.h"

// TAviWriter: writes a video file (RIFF AVI 1.0: avih, one strl per stream, movi and idx1)
// from a sequence of 24-bit bitmaps, every frame a key frame, uncompressed or in Motion JPEG,
// with an optional PCM audio stream from a WAV file. It holds no window-system resource and
// runs on the caller's thread, its events included.
namespace ravelo {

class TRawBMP;

enum class TAviCodec { Uncompressed, MotionJpeg };

struct TAviCompression {
  TAviCodec Codec = TAviCodec::Uncompressed;
  int Quality = 75;  // Motion JPEG, 1 to 100
};

// The user stopped the run (the compression choice cancelled, or the save progress told to
// stop): nothing was written and there is nothing to report.
class EAviAbort : public Exception {
 public:
  EAviAbort() : Exception("Operation aborted") {}
};

// An AVI 1.0 file keeps its offsets in 32 bits, and readers without the OpenDML extension stop
// at 1 GiB.
inline constexpr std::int64_t kAviMaxFileSize = std::int64_t{1} << 30;
// Frame sides are limited so that one uncompressed frame stays far below the file limit.
inline constexpr int kAviMaxFrameSide = 8192;

class TAviWriter {
 public:
  TAviWriter();
  ~TAviWriter();
  TAviWriter(const TAviWriter&) = delete;
  TAviWriter& operator=(const TAviWriter&) = delete;

  // The frame size (each side limited to 1 .. kAviMaxFrameSide when writing).
  int Height = 240;
  int Width = 320;
  // How long each frame is shown, in milliseconds (at least 1).
  int FrameTime = 1000;
  // Frames come from OnBitmapRequest instead of Bitmaps (at least as many as Bitmaps holds).
  bool StepLoad = false;
  // Set by the request handler to end the frames.
  bool StepStop = true;
  std::string FileName;
  // Opens the saved file with the desktop's player.
  bool PlayAvi = false;
  TAviCompression Compression;
  // Refuses to write a file beyond this many bytes (at most kAviMaxFileSize).
  std::int64_t MaxFileSize = kAviMaxFileSize;

  // Optional PCM WAV file for an audio stream. A new name (compared without case) whose
  // extension is not ".wav" is refused.
  const std::string& WavFileName() const { return wavFileName_; }
  void SetWavFileName(const std::string& name);

  // The frames in list mode. A frame of another size than Width x Height is drawn 1:1 at the
  // top-left corner of a black frame.
  std::vector<std::unique_ptr<TRawBMP>> Bitmaps;

  // Fills the given (empty) bitmap with the next frame.
  std::function<void(TRawBMP& frame)> OnBitmapRequest;
  // After each frame and at the end (100): clearing cont stops the run with EAviAbort.
  std::function<void(TAviWriter& sender, int percent, bool& cont)> OnSaving;
  // A save failed with error: setting tryAnother asks for the compression again and writes
  // again.
  std::function<void(TAviWriter& sender, const std::string& error, bool& tryAnother)> OnSaveError;
  // Asks for the compression before each save; false (cancelled) stops the run with
  // EAviAbort. Without it Compression is used as it is.
  std::function<bool(TAviCompression& compression)> OnChooseCompression;

  // The whole run: the file is written beside FileName and renamed over it when complete, so
  // that a failure or a stop leaves no partial file. Failures raise Exception with their text.
  void Write();

 private:
  void WriteFile();

  std::string wavFileName_;
};

}  // namespace ravelo
