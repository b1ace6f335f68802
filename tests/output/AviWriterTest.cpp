// The AVI writer's files as ffprobe and ffmpeg read them, its frame requests, its sound and its
// failures.
#include "output/AviWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <cstdint>
#include <filesystem>

#include "imaging/Rawbmp.h"
#include "tests/output/AviTestSupport.h"
#include "tests/output/PdfTestSupport.h"
#include "tests/support/KilledWrite.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

// A picture with smooth and sharp parts that differs from seed to seed.
QImage TestPicture(int width, int height, int seed) {
  QImage picture(width, height, QImage::Format_RGB888);
  // Red grows with x and green with y, while the seed sets blue. qRgb keeps the low 8 bits, so
  // seed 3 gives 270 - 256 = 14.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, seed * 90));
  QPainter painter(&picture);
  painter.fillRect(width / 4, height / 4, width / 3, height / 3, QColor(255 - seed * 50, 30, 200));
  return picture;
}

// Copies the picture into a bitmap that the writer's list can own, while the test keeps the
// original for comparison.
std::unique_ptr<TRawBMP> Bitmap(const QImage& picture) {
  auto bitmap = std::make_unique<TRawBMP>();
  bitmap->CopyFromImage(picture);
  return bitmap;
}

// The files of a folder, by name.
QStringList FilesIn(const std::string& folder) {
  // Hidden files are listed too, so a temporary file with a leading dot is not missed.
  return QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A mono 16-bit PCM WAV file of the given samples at 8000 Hz.
std::string WavBytes(const std::string& samples) {
  // Writes the low n bytes of a number, lowest first, as WAV headers need: le(8000, 4) gives 40 1F
  // 00 00 in hex.
  auto le = [](std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  // Format 1 is PCM, followed by one channel, 8000 samples a second, 8000 * 2 = 16000 bytes a
  // second, 2 bytes per sample frame and 16 bits per sample.
  const std::string fmt = le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2);
  // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 8 + 16 for the format chunk, 8 for the
  // data header, then the samples. For 100 bytes of samples that is 136.
  return "RIFF" + le(static_cast<std::uint32_t>(4 + 24 + 8 + samples.size()), 4) + "WAVE" + "fmt " + le(16, 4) + fmt +
         "data" + le(static_cast<std::uint32_t>(samples.size()), 4) + samples;
}

TEST(AviWriterTest, ThreeFramesAtHalfASecondReadBackByFfmpegInBothCodecs) {
  struct Case {
    TAviCodec codec;
    const char* codecName;
    double meanTolerance;  // quality 75 with halved colour resolution loses about 4 per channel here
  };
  // The mean may differ by 0 for the uncompressed codec and by up to 6 for Motion JPEG; the
  // largest single difference is checked for the uncompressed one alone.
  for (const Case& c : {Case{TAviCodec::Uncompressed, "rawvideo", 0}, Case{TAviCodec::MotionJpeg, "mjpeg", 6}}) {
    SCOPED_TRACE(c.codecName);
    test::TempDir dir;
    TAviWriter writer;
    writer.FileName = dir.Path() + "f.avi";
    writer.Width = 75;  // rows of 225 bytes, padded to 228
    writer.Height = 45;
    writer.FrameTime = 500;
    writer.Compression.Codec = c.codec;
    std::vector<QImage> pictures;
    for (int i = 0; i < 3; ++i) {
      pictures.push_back(TestPicture(75, 45, i));
      writer.Bitmaps.push_back(Bitmap(pictures.back()));
    }
    writer.Write();

    const auto video = test::ProbeStream(writer.FileName, "v:0");
    EXPECT_EQ(video.at("codec_name"), c.codecName);
    EXPECT_EQ(video.at("width"), "75");
    EXPECT_EQ(video.at("height"), "45");
    // 500 ms a frame is 1000 / 500 = 2 frames a second.
    EXPECT_EQ(video.at("r_frame_rate"), "2/1");
    EXPECT_EQ(video.at("nb_read_frames"), "3");
    EXPECT_EQ(test::KeyFrameFlags(writer.FileName), "KKK");
    EXPECT_EQ(test::DecodeErrors(writer.FileName), "");
    const std::vector<QImage> frames = test::ExtractFrames(writer.FileName);
    ASSERT_EQ(frames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const test::TDifference d = test::ChannelDifference(frames[i], pictures[i]);
      EXPECT_LE(d.mean, c.meanTolerance) << "frame " << i;
      if (c.codec == TAviCodec::Uncompressed) {
        EXPECT_EQ(d.max, 0) << "frame " << i;
      }
    }
    // Also shows that the writer left no work file beside its result.
    EXPECT_EQ(FilesIn(dir.Path()), QStringList{"f.avi"});
  }
}

TEST(AviWriterTest, FrameTimeGivesTheFrameRate) {
  // The rate is 1000 / FrameTime, so 40 ms gives 25. A time of 0 is written as 1000 frames a
  // second, the same as 1 ms.
  for (const auto& [frameTime, rate] : {std::pair{40, "25/1"}, {1000, "1/1"}, {0, "1000/1"}}) {
    test::TempDir dir;
    TAviWriter writer;
    writer.FileName = dir.Path() + "r.avi";
    writer.Width = writer.Height = 8;
    writer.FrameTime = frameTime;
    writer.Bitmaps.push_back(Bitmap(TestPicture(8, 8, 0)));
    writer.Write();
    EXPECT_EQ(test::ProbeStream(writer.FileName, "v:0").at("r_frame_rate"), rate) << frameTime;
  }
}

TEST(AviWriterTest, RequestsGoOnUntilStopIsSetAndTheListIsPassed) {
  struct Case {
    int listed, stopAt;
    const char* frames;
  };
  // The count is the larger of the list's length and stopAt + 1. With 4 listed and a stop at
  // request 1, the list is still finished: 4 frames. With 2 listed and a stop at request 4,
  // requests 0 to 4 give 5.
  for (const Case& c : {Case{0, 3, "4"}, Case{4, 1, "4"}, Case{2, 4, "5"}}) {
    test::TempDir dir;
    TAviWriter writer;
    writer.FileName = dir.Path() + "q.avi";
    writer.Width = writer.Height = 8;
    writer.StepLoad = true;
    // The null entries hold places in the list; their pictures come from the request handler.
    for (int i = 0; i < c.listed; ++i) writer.Bitmaps.push_back(nullptr);
    int requests = 0;
    writer.OnBitmapRequest = [&](TRawBMP& frame) {
      frame.CopyFromImage(TestPicture(8, 8, requests));
      // Requests are counted from 0, and the frame filled in while StepStop is being set is still
      // written.
      if (requests++ == c.stopAt) writer.StepStop = true;
    };
    writer.Write();
    EXPECT_EQ(test::ProbeStream(writer.FileName, "v:0").at("nb_read_frames"), c.frames)
        << c.listed << " listed, stop at " << c.stopAt;
  }
}

TEST(AviWriterTest, FramesOfAnotherSizeAreDrawnAtTheTopLeftOfABlackFrame) {
  test::TempDir dir;
  TAviWriter writer;
  writer.FileName = dir.Path() + "s.avi";
  writer.Width = 20;
  writer.Height = 10;
  const QImage small = TestPicture(7, 6, 1), large = TestPicture(31, 15, 2);
  writer.Bitmaps.push_back(Bitmap(small));
  writer.Bitmaps.push_back(Bitmap(large));
  writer.Write();

  QImage expected(20, 10, QImage::Format_RGB888);
  expected.fill(Qt::black);
  // The unnamed painter ends with this statement, so the image is complete before it is compared.
  QPainter(&expected).drawImage(0, 0, small);
  const std::vector<QImage> frames = test::ExtractFrames(writer.FileName);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(test::ChannelDifference(frames[0], expected).max, 0);
  // The 31 x 15 picture loses its right and bottom parts and is not scaled down to 20 x 10.
  EXPECT_EQ(test::ChannelDifference(frames[1], large.copy(0, 0, 20, 10)).max, 0);
}

// A video written over an earlier file and killed at any of twenty moments leaves the earlier
// file or the new one, whole, and the next start leaves no temporary file behind.
TEST(AviWriterTest, AWriteKilledOverAnEarlierFileLeavesTheOldFileOrTheNew) {
  test::TempDir dir;
  const std::string target = dir.Path() + "out/v.avi";
  std::filesystem::create_directories(dir.Path() + "out");
  const auto write = [&] {
    // A new writer for each run, so no state from one write reaches the next.
    TAviWriter writer;
    writer.FileName = target;
    writer.Width = 64;
    writer.Height = 48;
    for (int i = 0; i < 12; ++i) writer.Bitmaps.push_back(Bitmap(TestPicture(64, 48, i % 4)));
    writer.Write();
  };
  // One undisturbed run supplies the bytes of the new file. The comparison needs further runs to
  // produce the same bytes, so the pictures depend on nothing but i.
  write();
  std::string fresh;
  ASSERT_TRUE(ReadWholeFile(target, fresh));
  test::ExpectKillsLeaveTheOldFileOrTheNew(target, "an earlier video", fresh, dir.Path() + "journal/", write,
                                           [] { RemoveTemporaryLeftovers("", {}); }, 12);
}

TEST(AviWriterTest, SidesAreAtLeastOnePixel) {
  test::TempDir dir;
  TAviWriter writer;
  writer.FileName = dir.Path() + "one.avi";
  // Zero and a negative side are both raised to 1, and the 4 x 4 picture is cut to that one pixel.
  writer.Width = 0;
  writer.Height = -5;
  writer.Bitmaps.push_back(Bitmap(TestPicture(4, 4, 0)));
  writer.Write();
  const auto video = test::ProbeStream(writer.FileName, "v:0");
  EXPECT_EQ(video.at("width") + "x" + video.at("height"), "1x1");
  EXPECT_EQ(test::DecodeErrors(writer.FileName), "");
}

TEST(AviWriterTest, TheWavSamplesPlayAlongTheFrames) {
  // 1.7 s of sound under three frames of 0.5 s: the last 0.2 s follow the pictures.
  std::string samples;
  // 13600 samples at 8000 a second last 1.7 s, against 3 * 0.5 = 1.5 s of pictures.
  for (int i = 0; i < 13600; ++i) {
    // The product wraps at 65536: i = 1772 gives 65564, stored as 28. As 37 is odd, no two of
    // these samples are equal, so a lost, repeated or misplaced one changes the result.
    const auto v = static_cast<std::uint16_t>(i * 37);
    samples += static_cast<char>(v & 0xFF);
    samples += static_cast<char>(v >> 8);
  }
  test::TempDir dir;
  TAviWriter writer;
  writer.FileName = dir.Path() + "a.avi";
  writer.Width = writer.Height = 16;
  writer.FrameTime = 500;
  // The extension is accepted in capitals as well.
  writer.SetWavFileName(dir.Write("sound.WAV", WavBytes(samples)));
  for (int i = 0; i < 3; ++i) writer.Bitmaps.push_back(Bitmap(TestPicture(16, 16, i)));
  writer.Write();

  const auto audio = test::ProbeStream(writer.FileName, "a:0");
  EXPECT_EQ(audio.at("codec_name"), "pcm_s16le");
  EXPECT_EQ(audio.at("sample_rate"), "8000");
  EXPECT_EQ(audio.at("channels"), "1");
  EXPECT_EQ(test::ProbeStream(writer.FileName, "v:0").at("nb_read_frames"), "3");
  EXPECT_EQ(test::DecodeErrors(writer.FileName), "");
  const std::string decoded = dir.Path() + "decoded.raw";
  ASSERT_EQ(
      test::RunTool("ffmpeg", {"-nostdin", "-v", "error", "-i", writer.FileName, "-map", "0:a", "-f", "s16le", decoded})
          .exitCode,
      0);
  // Compares all 27200 bytes, including the sound that runs past the last picture. A mismatch is
  // reported without printing them.
  EXPECT_TRUE(dir.Read("decoded.raw") == samples);
}

TEST(AviWriterTest, TheSoundFileMustBeAReadablePcmWav) {
  test::TempDir dir;
  TAviWriter writer;
  // The name is refused when it is set, before any file is opened, and the property keeps its
  // earlier empty value.
  test::ExpectError<Exception>([&] { writer.SetWavFileName("music.mp3"); },
                               "WavFileName must name a file with the .wav extension");
  EXPECT_EQ(writer.WavFileName(), "");
  const std::string notRiff = dir.Write("bad.wav", "not a sound");
  std::string floats = WavBytes(std::string(100, '\0'));
  // Byte 20 is the low byte of the format number: 12 bytes of RIFF header and 8 of chunk header
  // come before it.
  floats[20] = 3;  // IEEE float samples
  const std::string floatWav = dir.Write("float.wav", floats);
  for (const auto& [file, message] :
       {std::pair{notRiff, "The file could not be read, indicating a corrupt file or an unrecognized format."},
        {floatWav, "The file could not be read, indicating a corrupt file or an unrecognized format."},
        {dir.Path() + "missing.wav", "A disk error occurred while opening the audio file."}}) {
    // The setter looks at the name and not at the contents, so a missing or unreadable file is
    // reported by Write.
    writer.SetWavFileName(file);
    writer.FileName = dir.Path() + "w.avi";
    writer.Bitmaps.clear();
    writer.Bitmaps.push_back(Bitmap(TestPicture(4, 4, 0)));
    test::ExpectError<Exception>([&] { writer.Write(); }, message);
  }
  // None of the three failed runs may leave an output file.
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "w.avi"));
}

// A writer of three 37 x 23 frames into a folder that already holds "f.avi".
class AviWriterFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The earlier file lets each test see whether a failed write touched its target.
    writer_.FileName = dir_.Write("f.avi", "old contents");
    writer_.Width = 37;
    writer_.Height = 23;
    for (int i = 0; i < 3; ++i) writer_.Bitmaps.push_back(Bitmap(TestPicture(37, 23, i)));
  }
  // The target is untouched and nothing else is left in the folder.
  void ExpectOldFileAlone() {
    EXPECT_EQ(dir_.Read("f.avi"), "old contents");
    // The list must match exactly, so a leftover temporary file fails the check as well.
    EXPECT_EQ(FilesIn(dir_.Path()), QStringList{"f.avi"});
  }

  // Declared before the writer, so the folder outlives it: members are destroyed in reverse order.
  test::TempDir dir_;
  TAviWriter writer_;
};

TEST_F(AviWriterFailureTest, PassingTheSizeLimitIsRefusedWithItsReason) {
  // A row of 37 * 3 = 111 bytes is padded to 112, and 23 rows make 2576. Two frames take 5152
  // bytes, three 7728.
  writer_.MaxFileSize = 6000;  // two uncompressed frames of 2576 bytes fit, three do not
  try {
    writer_.Write();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("6000 byte"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Motion JPEG"), std::string::npos) << e.what();
  }
  ExpectOldFileAlone();
}

TEST_F(AviWriterFailureTest, AnotherCodecCanBeTriedAfterAFailure) {
  writer_.MaxFileSize = 6000;
  int choices = 0, errors = 0;
  writer_.OnChooseCompression = [&](TAviCompression& compression) {
    // The first choice runs into the size limit and the second, Motion JPEG, stays below it.
    compression.Codec = choices++ == 0 ? TAviCodec::Uncompressed : TAviCodec::MotionJpeg;
    return true;
  };
  // Asks for another codec after the first error alone, so a second failure would end the write
  // instead of looping.
  writer_.OnSaveError = [&](TAviWriter&, const std::string&, bool& tryAnother) { tryAnother = ++errors == 1; };
  writer_.Write();
  EXPECT_EQ(choices, 2);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(test::ProbeStream(writer_.FileName, "v:0").at("codec_name"), "mjpeg");
  EXPECT_EQ(FilesIn(dir_.Path()), QStringList{"f.avi"});
}

TEST_F(AviWriterFailureTest, StoppingLeavesNoFileAndAsksNothing) {
  int errors = 0;
  writer_.OnSaveError = [&](TAviWriter&, const std::string&, bool&) { ++errors; };
  // The first pass cancels in the compression choice, before saving; the second accepts it and
  // stops once progress reaches 60 percent. Both must end in EAviAbort without calling
  // OnSaveError.
  for (bool stopInDialog : {true, false}) {
    SCOPED_TRACE(stopInDialog ? "compression cancelled" : "progress stopped");
    writer_.OnChooseCompression = [&](TAviCompression&) { return !stopInDialog; };
    writer_.OnSaving = [](TAviWriter&, int percent, bool& cont) { cont = percent < 60; };
    EXPECT_THROW(writer_.Write(), EAviAbort);
    ExpectOldFileAlone();
  }
  EXPECT_EQ(errors, 0);
}

TEST_F(AviWriterFailureTest, ErrorsOfTheRunCarryTheirTexts) {
  writer_.Bitmaps.clear();
  test::ExpectError<Exception>([&] { writer_.Write(); }, "No bitmaps on the Bitmaps list");
  writer_.StepLoad = true;  // and no request handler
  test::ExpectError<Exception>([&] { writer_.Write(); }, "No bitmaps on the Bitmaps list");
  writer_.StepLoad = false;
  // With a bitmap in the list the write gets as far as creating its file, which fails because the
  // folder "missing" does not exist and is not made.
  writer_.Bitmaps.push_back(Bitmap(TestPicture(4, 4, 0)));
  writer_.FileName = dir_.Path() + "missing/f.avi";
  test::ExpectError<Exception>([&] { writer_.Write(); },
                               "Failed to create AVI video work file \"" + writer_.FileName +
                                   "\". No such file or directory");
  // Looks at the earlier f.avi in the test's own folder, which none of the three failures may have
  // changed.
  ExpectOldFileAlone();
}

}  // namespace
}  // namespace ravelo
