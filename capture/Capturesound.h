#pragma once

#include <memory>

#include "platform/SoundOutput.h"

// The capture sound through the desktop's audio output.
namespace ravelo {

// Plays through the default audio output (Qt Multimedia); silently nothing without one. Lives on
// the GUI thread, and is stopped before the application object goes.
std::unique_ptr<platform::SoundOutput> CreateSpeakerOutput();

}  // namespace ravelo
