// 100 frames of 1920 x 1080 screenshot-like pictures into a Motion JPEG AVI file: our writer
// against ffmpeg's Motion JPEG encoder on the same pictures, both on one thread, at a
// comparable quality (the PSNR of each file against the pictures is reported beside the time).
#include <benchmark/benchmark.h>

#include <QProcess>
#include <QStringList>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <vector>

#include "bench/output/Screenshot.h"
#include "imaging/Rawbmp.h"
#include "output/AviWriter.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 100;
constexpr int kPictures = 10;  // frame i shows picture i % kPictures
constexpr int kQuality = 75;   // ours
// ffmpeg's quantiser scale that gives about the PSNR of our quality 75 on these pictures (38 dB).
constexpr const char* kFfmpegQscale = "8";

// The pictures in memory, and the same pictures as one raw blue-green-red file for ffmpeg.
struct TPictures {
  std::vector<std::unique_ptr<ravelo::TRawBMP>> bitmaps;
  fs::path folder = fs::temp_directory_path() / "ravelo-bench-avi";
  fs::path raw = folder / "pictures.bgr";

  TPictures() {
    fs::create_directories(folder);
    std::ofstream out(raw, std::ios::binary);
    for (int i = 0; i < kPictures; ++i) {
      auto bitmap = std::make_unique<ravelo::TRawBMP>();
      bitmap->CopyFromImage(ravelo::bench::Screenshot(i));
      // Rows of 1920 pixels need no padding, so the memory is the raw frame.
      out.write(reinterpret_cast<const char*>(bitmap->Bits()), static_cast<std::streamsize>(bitmap->Size()));
      bitmaps.push_back(std::move(bitmap));
    }
  }
  ~TPictures() { fs::remove_all(folder); }
};

TPictures& Pictures() {
  static TPictures pictures;
  return pictures;
}

// ffmpeg reading the raw pictures, looped to kFrames frames, with arguments before the input.
QStringList RawInput() {
  const QString loops = QString::number(kFrames / kPictures - 1);
  return {"-f", "rawvideo", "-pix_fmt", "bgr24", "-s", "1920x1080", "-r", "2", "-stream_loop", loops, "-i",
          QString::fromStdString(Pictures().raw.string())};
}

// The mean PSNR of a video's frames against the pictures, as ffmpeg's psnr filter measures it.
double Psnr(const fs::path& video) {
  QProcess ffmpeg;
  ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
  ffmpeg.start("ffmpeg", QStringList{"-nostdin", "-i", QString::fromStdString(video.string())} + RawInput() +
                             QStringList{"-lavfi", "[0:v][1:v]psnr", "-f", "null", "-"});
  ffmpeg.waitForFinished(-1);
  const std::string log = ffmpeg.readAll().toStdString();
  std::smatch match;
  return std::regex_search(log, match, std::regex("average:([0-9.]+)")) ? std::stod(match[1]) : 0;
}

void Report(benchmark::State& state, const fs::path& video) {
  const double frames = static_cast<double>(kFrames) * static_cast<double>(state.iterations());
  state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["file_MB"] = static_cast<double>(fs::file_size(video)) / 1e6;
  state.counters["psnr_dB"] = Psnr(video);
}

void BM_AviWriterMotionJpeg(benchmark::State& state) {
  TPictures& pictures = Pictures();
  const fs::path video = pictures.folder / "ours.avi";
  for (auto _ : state) {
    ravelo::TAviWriter writer;
    writer.FileName = video.string();
    writer.Width = 1920;
    writer.Height = 1080;
    writer.FrameTime = 500;
    writer.Compression = {ravelo::TAviCodec::MotionJpeg, kQuality};
    writer.StepLoad = true;
    int frame = 0;
    writer.OnBitmapRequest = [&](ravelo::TRawBMP& bitmap) {
      const ravelo::TRawBMP& picture = *pictures.bitmaps[static_cast<std::size_t>(frame % kPictures)];
      bitmap.SetSize(picture.Width(), picture.Height());
      std::memcpy(bitmap.Bits(), picture.Bits(), picture.Size());
      if (++frame == kFrames) writer.StepStop = true;
    };
    writer.Write();
  }
  Report(state, video);
}
BENCHMARK(BM_AviWriterMotionJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FfmpegMotionJpeg(benchmark::State& state) {
  const fs::path video = Pictures().folder / "ffmpeg.avi";
  const QStringList arguments = QStringList{"-nostdin", "-v", "error", "-y", "-threads", "1"} + RawInput() +
                                QStringList{"-frames:v", QString::number(kFrames), "-c:v", "mjpeg", "-q:v",
                                            kFfmpegQscale, "-threads", "1", "-filter_threads", "1",
                                            QString::fromStdString(video.string())};
  for (auto _ : state)
    if (QProcess::execute("ffmpeg", arguments) != 0) state.SkipWithError("ffmpeg failed");
  Report(state, video);
}
BENCHMARK(BM_FfmpegMotionJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
