/*
 * Writes a list of bitmaps, or bitmaps requested one at a time, into an AVI file, with the samples
 * of a WAV file woven in if one is set. Write drives the attempts: it lets the compression be
 * chosen, calls WriteFile and, after an error, may start again. WriteFile puts down a header with
 * zero counts, then the sound and picture chunks; TAviFile::Finish adds the index, goes back to
 * lay the final header over the first and commits. An exception before Finish leaves the commit
 * undone.
 */
#include "output/AviWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cstring>

#include "foundation/AtomicFile.h"
#include "foundation/Handover.h"
#include "foundation/StringList.h"
#include "foundation/SystemError.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/JpgImg.h"
#include "imaging/Rawbmp.h"
#include "platform/DesktopOpener.h"

namespace ravelo {
namespace {

constexpr std::uint32_t kAvifHasIndex = 0x10;
constexpr std::uint32_t kAvifIsInterleaved = 0x100;
constexpr std::uint32_t kAviifKeyFrame = 0x10;
constexpr std::uint16_t kWaveFormatPcm = 1;

// Built from shifts, so the bytes come out low first whatever the machine's order; bits above the
// sixteenth are dropped.
void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::uint32_t Get16(const char* p) {
  return static_cast<std::uint8_t>(p[0]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(p[1])) << 8;
}

std::uint32_t Get32(const char* p) { return Get16(p) | Get16(p + 2) << 16; }

// A bare cast would wrap a value beyond 32 bits to a small number; here it stops at the largest
// the field can hold, and a negative one stops at 0.
std::uint32_t Clamp32(std::int64_t v) { return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 0xFFFFFFFF)); }

// The PCM samples of a WAV file, read a block at a time.
class TWavSource {
 public:
  // Walks the chunks of the WAV file and keeps the format and the place of the samples. The walk
  // stops at the data chunk, so the format chunk must come before it; without one, or with a
  // format other than PCM, the file is refused.
  explicit TWavSource(const std::string& path) : file_(QString::fromStdString(path)) {
    if (!file_.open(QIODevice::ReadOnly)) throw Exception("A disk error occurred while opening the audio file.");
    const std::int64_t size = file_.size();
    char head[12];
    if (!ReadAt(0, head, 12)) throw BadFormat();
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) throw BadFormat();
    bool haveFormat = false;
    for (std::int64_t at = 12; at + 8 <= size;) {
      char chunk[8];
      if (!ReadAt(at, chunk, 8)) throw ReadError();
      const std::int64_t length = Get32(chunk + 4);
      const std::int64_t body = at + 8;
      if (std::memcmp(chunk, "fmt ", 4) == 0) {
        if (length < 16 || body + length > size) throw BadFormat();
        Format.resize(16);
        if (!ReadAt(body, Format.data(), 16)) throw ReadError();
        haveFormat = true;
      } else if (std::memcmp(chunk, "data", 4) == 0) {
        dataOffset_ = body;
        // A writer that did not know the length leaves it too large: the file decides.
        dataBytes_ = std::min(length, size - body);
        break;
      }
      // Chunk bodies are padded to an even length that the length field does not count: a body of
      // 5 bytes at 20 puts the next chunk at 26. Each round moves at least 8 bytes on, so the walk
      // ends.
      at = body + length + (length & 1);
    }
    if (!haveFormat || dataOffset_ < 0 || Get16(Format.data()) != kWaveFormatPcm) throw BadFormat();
    BlockAlign = Get16(Format.data() + 12);
    SamplesPerSec = Get32(Format.data() + 4);
    // BlockAlign is a divisor below, and a rate of 0 would hold audioStart at 0, so that the loop
    // for the rest of the sound in WriteFile would not end while there are samples.
    if (BlockAlign == 0 || SamplesPerSec == 0) throw BadFormat();
    AvgBytesPerSec = Clamp32(std::int64_t{SamplesPerSec} * BlockAlign);
    Put16(Format, 0);  // cbSize: the PCM format record as a stream format
    Samples = dataBytes_ / BlockAlign;
  }

  // The samples first .. first + count - 1.
  std::string Read(std::int64_t first, std::int64_t count) {
    std::string bytes(static_cast<std::size_t>(count * BlockAlign), '\0');
    if (!ReadAt(dataOffset_ + first * BlockAlign, bytes.data(), static_cast<std::int64_t>(bytes.size())))
      throw ReadError();
    return bytes;
  }

  std::string Format;  // WAVEFORMATEX
  std::uint32_t BlockAlign = 0, SamplesPerSec = 0, AvgBytesPerSec = 0;
  std::int64_t Samples = 0;

 private:
  static Exception BadFormat() {
    return Exception("The file could not be read, indicating a corrupt file or an unrecognized format.");
  }
  static Exception ReadError() { return Exception("A disk error occurred while reading the audio file."); }

  bool ReadAt(std::int64_t at, char* to, std::int64_t length) {
    return file_.seek(at) && file_.read(to, length) == length;
  }

  QFile file_;
  std::int64_t dataOffset_ = -1;
  std::int64_t dataBytes_ = 0;
};

// One file being written: its chunks, the index of the movi chunks, and the size limit.
class TAviFile {
 public:
  TAviFile(const std::string& path, std::int64_t limit) : file_(path), path_(path), limit_(limit) {
    if (!file_.Opened()) ThrowFileError<Exception>("Failed to create AVI video work file", path_);
  }

  void Write(const std::string& bytes) {
    if (!file_.Write(bytes)) ThrowFileError<Exception>("Error writing files!", path_);
  }

  void BeginMovi() {
    moviStart_ = Position() + 8;  // index offsets count from the "movi" identifier
    std::string list = "LIST";
    Put32(list, 0);
    list += "movi";
    Write(list);
  }

  // A chunk of the movi list with its index entry; the size limit counts the index to come.
  void AddChunk(const char* id, const std::string& data) {
    const std::int64_t padded = static_cast<std::int64_t>(data.size() + (data.size() & 1));
    const std::int64_t indexBytes = 8 + 16 * static_cast<std::int64_t>(index_.size() + 1);
    // Checked before anything of the chunk is written, and with room for 8 bytes of index head and
    // 16 for each entry including this one, so that Finish can still add the index within the
    // limit.
    if (Position() + 8 + padded + indexBytes > limit_)
      throw Exception(TranslateFormat("Messages.AviTroppoGrande",
                                      "Il file video supererebbe la dimensione massima di {0} byte. Scegliere la "
                                      "compressione Motion JPEG, meno immagini o un formato più piccolo.",
                                      {std::to_string(limit_)}));
    // The offset has to be taken before the chunk's head is written. The entry keeps the id
    // pointer itself, so the text must outlive this object, as the string literals passed by
    // WriteFile do.
    index_.push_back(
        {id, static_cast<std::uint32_t>(Position() - moviStart_), static_cast<std::uint32_t>(data.size())});
    largest_ = std::max<std::int64_t>(largest_, static_cast<std::int64_t>(data.size()));
    std::string head(id, 4);
    Put32(head, static_cast<std::uint32_t>(data.size()));
    Write(head);
    Write(data);
    if (data.size() & 1) Write(std::string(1, '\0'));
  }

  // The index, the list sizes and the header (same size as the one written first); then
  // renamed over the target.
  void Finish(const std::string& header) {
    const std::int64_t moviEnd = Position();
    std::string idx = "idx1";
    Put32(idx, static_cast<std::uint32_t>(16 * index_.size()));
    for (const TEntry& e : index_) {
      idx.append(e.id, 4);
      Put32(idx, kAviifKeyFrame);
      Put32(idx, e.offset);
      Put32(idx, e.size);
    }
    Write(idx);
    const std::int64_t end = Position();
    std::string size;
    Put32(size, static_cast<std::uint32_t>(moviEnd - moviStart_ + 4));
    Seek(moviStart_ - 4);
    Write(size);
    // The header has the length of the first one and carries a zero RIFF size, so the real size,
    // which counts the bytes after the first 8, has to go in afterwards.
    Seek(0);
    Write(header);
    size.clear();
    Put32(size, static_cast<std::uint32_t>(end - 8));
    Seek(4);
    Write(size);
    if (!file_.Commit()) ThrowFileError<Exception>("Error writing files!", path_);
  }

  std::int64_t Largest() const { return largest_; }

 private:
  struct TEntry {
    const char* id;
    std::uint32_t offset, size;
  };

  void Seek(std::int64_t at) {
    if (!file_.Seek(at)) ThrowFileError<Exception>("Error writing files!", path_);
  }

  std::int64_t Position() const {
    const std::int64_t at = file_.Position();
    if (at < 0) ThrowFileError<Exception>("Error writing files!", path_);
    return at;
  }

  TAtomicFileWriter file_;
  std::string path_;
  std::int64_t limit_;
  std::int64_t moviStart_ = 0;
  std::int64_t largest_ = 0;
  std::vector<TEntry> index_;
};

struct TStreamHeader {
  const char* type;
  const char* handler;
  std::uint32_t scale, rate, length, bufferSize, sampleSize;
  int width, height;
};

// The size field holds the body's length without the padding byte that follows an odd body. For a
// list, the four-character type counts as part of the body.
std::string Chunk(const char* id, const std::string& body) {
  std::string out(id, 4);
  Put32(out, static_cast<std::uint32_t>(body.size()));
  out += body;
  if (body.size() & 1) out += '\0';
  return out;
}

std::string List(const char* type, const std::string& body) { return Chunk("LIST", std::string(type, 4) + body); }

std::string StreamList(const TStreamHeader& h, const std::string& format) {
  std::string strh(h.type, 4);
  if (h.handler)
    strh.append(h.handler, 4);
  else
    Put32(strh, 0);
  Put32(strh, 0);  // flags
  Put32(strh, 0);  // priority, language
  Put32(strh, 0);  // initial frames
  Put32(strh, h.scale);
  Put32(strh, h.rate);  // rate / scale = frames (or samples) per second
  Put32(strh, 0);       // start
  Put32(strh, h.length);
  Put32(strh, h.bufferSize);
  Put32(strh, 0xFFFFFFFF);  // quality: the default
  Put32(strh, h.sampleSize);
  Put16(strh, 0);
  Put16(strh, 0);
  Put16(strh, static_cast<std::uint32_t>(h.width));
  Put16(strh, static_cast<std::uint32_t>(h.height));
  return List("strl", Chunk("strh", strh) + Chunk("strf", format));
}

// BITMAPINFOHEADER of a 24-bit frame: uncompressed rows are bottom-up and padded to 4 bytes.
std::string BitmapFormat(int width, int height, TAviCodec codec) {
  const std::int64_t rowBytes = (static_cast<std::int64_t>(width) * 24 + 31) / 32 * 4;
  std::string f;
  Put32(f, 40);
  Put32(f, static_cast<std::uint32_t>(width));
  Put32(f, static_cast<std::uint32_t>(height));
  Put16(f, 1);
  Put16(f, 24);
  if (codec == TAviCodec::MotionJpeg)
    f += "MJPG";
  else
    Put32(f, 0);
  Put32(f, Clamp32(rowBytes * height));
  for (int i = 0; i < 4; ++i) Put32(f, 0);
  return f;
}

// The uncompressed frame: the bitmap's rows from the bottom one up, each padded to 4 bytes.
void DibBytes(const TRawBMP& frame, std::string& out) {
  const std::size_t row = static_cast<std::size_t>(frame.RowInc());
  out.resize(row * static_cast<std::size_t>(frame.Height()));
  // Rows() counts from the bottom, so walking it upward gives the order the uncompressed frame
  // needs without a flip.
  for (int y = 0; y < frame.Height(); ++y)
    std::memcpy(out.data() + row * static_cast<std::size_t>(y), frame.Rows()[y], row);
}

// A frame of the writer's size: the given one, or it drawn 1:1 at the top-left corner of a
// black frame.
const TRawBMP& FitFrame(const TRawBMP& frame, TRawBMP& canvas, int width, int height) {
  if (frame.Width() == width && frame.Height() == height) return frame;
  // SetSize keeps the pixels when the size stays the same; going through 0 x 0 forces a zeroed
  // bitmap, or the previous frame would show round a smaller one.
  canvas.SetSize(0, 0);
  canvas.SetSize(width, height);
  const int w = std::min(width, frame.Width()), h = std::min(height, frame.Height());
  // Rows count from the bottom, so the top edges are lined up by offsets: a frame 80 high goes to
  // row 20 of a canvas 100 high, and one 120 high is read from its row 20.
  frame.CopyRect(canvas, 0, height - h, w, h, 0, frame.Height() - h);
  return canvas;
}

}  // namespace

TAviWriter::TAviWriter() = default;
TAviWriter::~TAviWriter() = default;

void TAviWriter::SetWavFileName(const std::string& name) {
  if (SameText(name, wavFileName_)) return;
  if (!SameText(ExtractFileExt(name), ".wav")) throw Exception("WavFileName must name a file with the .wav extension");
  wavFileName_ = name;
}

void TAviWriter::Write() {
  if (StepLoad) StepStop = false;
  if (Bitmaps.empty() && !(StepLoad && OnBitmapRequest)) throw Exception("No bitmaps on the Bitmaps list");
  for (;;) {
    if (OnChooseCompression && !OnChooseCompression(Compression)) throw EAviAbort();
    std::string error;
    try {
      WriteFile();
      break;
    } catch (const EAviAbort&) {
      // A cancellation passes straight through, without OnSaveError and without another attempt.
      throw;
    } catch (const std::exception& e) {
      error = e.what();
    }
    bool tryAnother = false;
    if (OnSaveError) OnSaveError(*this, error, tryAnother);
    // A retry needs OnChooseCompression as well, since without it the settings would be the same
    // again.
    if (!tryAnother || !OnChooseCompression) throw Exception(error);
    if (StepLoad) StepStop = false;
  }
  // The desktop is asked from the GUI thread.
  if (PlayAvi && QCoreApplication::instance())
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), HandedOver([name = FileName] { platform::OpenWithDesktop(name); }),
        Qt::QueuedConnection);
}

void TAviWriter::WriteFile() {
  const int width = std::clamp(Width, 1, kAviMaxFrameSide), height = std::clamp(Height, 1, kAviMaxFrameSide);
  const std::uint32_t frameTime = static_cast<std::uint32_t>(std::max(FrameTime, 1));
  const TAviCodec codec = Compression.Codec;
  std::unique_ptr<TWavSource> audio;
  // The sound file is opened before the output file, so an unusable one fails before any output is
  // created.
  if (!wavFileName_.empty()) audio = std::make_unique<TWavSource>(wavFileName_);

  TJPEGImage jpeg;
  jpeg.SetQuality(std::clamp(Compression.Quality, 1, 100));
  jpeg.SetFastProcessing(true);
  const char* frameId = codec == TAviCodec::MotionJpeg ? "00dc" : "00db";
  // The audio that plays while frame i is shown.
  auto audioStart = [&](std::int64_t i) {
    // Worked out from the frame's index rather than added up, so that rounding does not build up:
    // with 33 ms a frame and 44100 samples a second, frames start at samples 0, 1455, 2910, 4365
    // and 5821.
    return std::min(audio->Samples, i * frameTime * audio->SamplesPerSec / 1000);
  };

  // frames and largest fill fixed-width fields, so the header has the same length at each call and
  // the final one fits exactly over the first.
  auto header = [&](std::uint32_t frames, std::int64_t largest) {
    const std::string bitmap = BitmapFormat(width, height, codec);
    std::string streams = StreamList({"vids", codec == TAviCodec::MotionJpeg ? "MJPG" : "DIB ", frameTime, 1000, frames,
                                      Clamp32(largest), 0, width, height},
                                     bitmap);
    if (audio)
      streams += StreamList({"auds", nullptr, audio->BlockAlign, audio->AvgBytesPerSec, Clamp32(audio->Samples),
                             Clamp32(largest), audio->BlockAlign, 0, 0},
                            audio->Format);
    std::string avih;
    Put32(avih, Clamp32(std::int64_t{frameTime} * 1000));  // microseconds per frame
    Put32(avih, Clamp32(largest * 1000 / frameTime));
    Put32(avih, 0);
    Put32(avih, kAvifHasIndex | (audio ? kAvifIsInterleaved : 0));
    Put32(avih, frames);
    Put32(avih, 0);
    Put32(avih, audio ? 2 : 1);
    Put32(avih, Clamp32(largest));
    Put32(avih, static_cast<std::uint32_t>(width));
    Put32(avih, static_cast<std::uint32_t>(height));
    for (int i = 0; i < 4; ++i) Put32(avih, 0);
    std::string riff = "RIFF";
    Put32(riff, 0);
    return riff + "AVI " + List("hdrl", Chunk("avih", avih) + streams);
  };

  TAviFile file(FileName, std::min(MaxFileSize, kAviMaxFileSize));
  file.Write(header(0, 0));
  file.BeginMovi();
  auto saving = [this](int percent) {
    bool cont = true;
    if (OnSaving) OnSaving(*this, percent, cont);
    // The exception leaves WriteFile before the commit, and Write passes it on as a cancellation.
    if (!cont) throw EAviAbort();
  };

  std::string bytes;
  TRawBMP canvas;
  std::uint32_t frames = 0;
  auto addAudio = [&](std::int64_t i) {
    const std::int64_t first = audioStart(i), count = audioStart(i + 1) - first;
    if (count > 0) file.AddChunk("01wb", audio->Read(first, count));
  };
  // Without a request handler nothing would ever stop the requests.
  const bool requests = StepLoad && OnBitmapRequest;
  // With requests on, the list only sets a minimum number of frames and its bitmaps are not used.
  // StepStop is looked at between frames, so the frame whose request sets it is still written.
  for (std::size_t i = 0; i < Bitmaps.size() || (requests && !StepStop); ++i) {
    TRawBMP requested;
    // A null entry in the list leaves source on this empty bitmap, and FitFrame turns that into a
    // black frame.
    const TRawBMP* source = &requested;
    if (requests) {
      OnBitmapRequest(requested);
    } else if (Bitmaps[i]) {
      source = Bitmaps[i].get();
    }
    const TRawBMP& frame = FitFrame(*source, canvas, width, height);
    if (audio) addAudio(static_cast<std::int64_t>(i));
    if (codec == TAviCodec::MotionJpeg) {
      bytes.clear();
      // MemoryImage wraps the frame's own memory, so the encoding has to happen before requested
      // goes out of scope.
      jpeg.Picture() = frame.MemoryImage();
      jpeg.SaveToStream(bytes);
    } else {
      DibBytes(frame, bytes);
    }
    file.AddChunk(frameId, bytes);
    ++frames;
    // Held at 99 until the rest of the sound is written: three bitmaps report 33, 66 and 99, not
    // 100.
    saving(Bitmaps.empty() ? 0 : static_cast<int>(std::min<std::size_t>(99, (i + 1) * 100 / Bitmaps.size())));
  }
  // The rest of a sound longer than the pictures, in pieces of one frame time.
  if (audio)
    for (std::int64_t i = frames; audioStart(i) < audio->Samples; ++i) addAudio(i);
  // The last chance to cancel, as nothing has been committed yet.
  saving(100);
  file.Finish(header(frames, file.Largest()));
}

}  // namespace ravelo
