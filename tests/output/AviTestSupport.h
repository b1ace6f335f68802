#pragma once

#include <QImage>
#include <map>
#include <string>
#include <vector>

// The outside tools that check the AVI files: ffprobe and ffmpeg.
namespace ravelo::test {

// ffprobe's fields of one stream ("v:0", "a:0"), frames counted by decoding: codec_name,
// width, height, r_frame_rate, nb_read_frames, sample_rate, channels, ...
std::map<std::string, std::string> ProbeStream(const std::string& path, const std::string& stream);
// One letter per video packet: "K" for a key frame, "_" for another.
std::string KeyFrameFlags(const std::string& path);
// What "ffmpeg -v error" says while decoding the whole file; empty for a sound file.
std::string DecodeErrors(const std::string& path);
// The frames as ffmpeg decodes them, in RGB; none when they cannot be had.
std::vector<QImage> ExtractFrames(const std::string& path);
// How far apart two pictures are, channel by channel: the largest and the mean difference;
// 256 for pictures of different sizes.
struct TDifference {
  int max = 256;
  double mean = 256;
};
TDifference ChannelDifference(const QImage& a, const QImage& b);

}  // namespace ravelo::test
