#pragma once

#include <memory>
#include <string>

// The sound the program plays: the capture sound, from its in-memory copy.
namespace ravelo::platform {

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Starts playing the WAV bytes and returns at once, stopping a sound still playing. Nothing is
  // heard for null bytes, without an audio output, or for bytes that are not a WAV file.
  virtual void Play(std::shared_ptr<const std::string> wav) = 0;
  // Stops a sound still playing.
  virtual void Stop() = 0;
};

}  // namespace ravelo::platform
