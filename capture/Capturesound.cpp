#include "capture/Capturesound.h"

#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QWaveDecoder>

namespace ravelo {
namespace {

// One sound at a time: the bytes, the decoder over them and the sink that plays them.
struct TSoundPlayback {
  std::shared_ptr<const std::string> bytes;
  QBuffer buffer;
  QWaveDecoder decoder{&buffer};
  std::unique_ptr<QAudioSink> sink;
};

QtMessageHandler gOtherMessages = nullptr;

// Qt's PulseAudio backend says on the standard error that no sound server runs; without one the
// capture sound is silently nothing, so its words are dropped and every other message passes on.
void DropSoundServerComplaint(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("PulseAudioService:")) || !gOtherMessages) return;
  gOtherMessages(type, context, text);
}

QAudioDevice DefaultOutputQuietly() {
  // The backend starts, and complains, on the first look-up only.
  static const bool started = [] {
    gOtherMessages = qInstallMessageHandler(DropSoundServerComplaint);
    QMediaDevices::defaultAudioOutput();
    qInstallMessageHandler(gOtherMessages);
    return true;
  }();
  (void)started;
  return QMediaDevices::defaultAudioOutput();
}

class TSpeakerOutput final : public platform::SoundOutput {
 public:
  void Play(std::shared_ptr<const std::string> wav) override {
    Stop();
    if (!wav || wav->empty()) return;
    const QAudioDevice output = DefaultOutputQuietly();
    if (output.isNull()) return;
    auto playback = std::make_unique<TSoundPlayback>();
    playback->bytes = std::move(wav);
    playback->buffer.setData(QByteArray::fromRawData(playback->bytes->data(),
                                                     static_cast<qsizetype>(playback->bytes->size())));
    playback->buffer.open(QIODevice::ReadOnly);
    if (!playback->decoder.open(QIODevice::ReadOnly)) return;
    const QAudioFormat format = playback->decoder.audioFormat();
    if (!format.isValid() || !output.isFormatSupported(format)) return;
    playback->sink = std::make_unique<QAudioSink>(output, format);
    playback->sink->start(&playback->decoder);
    playback_ = std::move(playback);
  }

  void Stop() override {
    if (playback_ && playback_->sink) playback_->sink->stop();
    playback_.reset();
  }

 private:
  std::unique_ptr<TSoundPlayback> playback_;
};

}  // namespace

std::unique_ptr<platform::SoundOutput> CreateSpeakerOutput() { return std::make_unique<TSpeakerOutput>(); }

}  // namespace ravelo
