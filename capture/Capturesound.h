#pragma once

#include <memory>
#include <string>

// The capture sound, played from its in-memory copy.
namespace ravelo {

// Starts playing the WAV bytes and returns at once, stopping a sound still playing. Nothing
// happens for null bytes, without an audio output, or for bytes that are not a WAV file.
void PlayCaptureSound(std::shared_ptr<const std::string> wav);
// Stops a sound still playing.
void StopCaptureSound();
// How many times a sound was asked for with bytes in this run (whether or not it could play).
int CaptureSoundsAskedFor();

}  // namespace ravelo
