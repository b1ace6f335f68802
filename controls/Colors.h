#pragma once

#include <QColor>

#include "foundation/Colors.h"

// The stored colours on the screen: system colours come from the application's palette.
namespace ravelo {

// A system colour resolved from the application's palette (0 for an unknown one); any other
// value with its top byte dropped.
int ColorToRGB(int color);
QColor ToQColor(int color);
int FromQColor(const QColor& color);

}  // namespace ravelo
