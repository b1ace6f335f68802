/*
 * Runs ffprobe and ffmpeg on a finished video and turns their answers into maps, strings and
 * images that a test can compare. ExtractFrames goes through numbered PNG files beside the video
 * and removes them again, so a later look at the folder finds none of them.
 */
#include "tests/output/AviTestSupport.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "tests/output/PdfTestSupport.h"

namespace ravelo::test {

std::map<std::string, std::string> ProbeStream(const std::string& path, const std::string& stream) {
  const ToolResult r = RunTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", stream, "-show_entries",
                                           "stream", "-of", "default=noprint_wrappers=1", path});
  std::map<std::string, std::string> fields;
  // Splits at the first "=", so a value may contain more of them. A stream that is absent gives an
  // empty map.
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    if (const auto eq = line.find('='); eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  return fields;
}

std::string KeyFrameFlags(const std::string& path) {
  const ToolResult r = RunTool(
      "ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=flags", "-of", "csv=p=0", path});
  std::string flags;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) flags += line[0];
  return flags;
}

std::string DecodeErrors(const std::string& path) {
  const ToolResult r = RunTool("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-f", "null", "-"});
  return r.exitCode == 0 ? r.out : "exit " + std::to_string(r.exitCode) + ": " + r.out;
}

std::vector<QImage> ExtractFrames(const std::string& path) {
  const std::string pattern = path + ".frame%d.png";
  const ToolResult r = RunTool("ffmpeg", {"-nostdin", "-v", "error", "-y", "-i", path, "-map", "0:v", "-pix_fmt",
                                          "rgb24", "-start_number", "0", pattern});
  std::vector<QImage> frames;
  // The first number without a loadable file ends the list. Frames of a failed run are still
  // deleted but not returned, so a partial decode gives no frames.
  for (int n = 0;; ++n) {
    const QString file = QString::fromStdString(path + ".frame" + std::to_string(n) + ".png");
    QImage frame;
    if (!frame.load(file)) break;
    QFile::remove(file);
    if (r.exitCode == 0) frames.push_back(frame.convertToFormat(QImage::Format_RGB888));
  }
  return frames;
}

TDifference ChannelDifference(const QImage& a, const QImage& b) {
  // The defaults of 256 exceed the largest possible difference of 255, so a mismatch in size fails
  // any tolerance.
  if (a.size() != b.size() || a.isNull()) return {};
  const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
  // Set to zero explicitly, because the default maximum of 256 would hide the real one.
  TDifference d{0, 0};
  double sum = 0;
  // Goes row by row because image rows are padded to 4 bytes: 75 pixels take 225 bytes of a
  // 228-byte row.
  for (int row = 0; row < x.height(); ++row)
    for (int i = 0; i < x.width() * 3; ++i) {
      const int delta = std::abs(x.constScanLine(row)[i] - y.constScanLine(row)[i]);
      d.max = std::max(d.max, delta);
      sum += delta;
    }
  d.mean = sum / (3.0 * x.width() * x.height());
  return d;
}

}  // namespace ravelo::test
