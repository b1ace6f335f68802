#pragma once

#include <QColor>

// Colours as the program stores them: 0x00BBGGRR, and the negative values 0x80000000 + n that
// name the desktop's system colour n (window, button face, highlight, ...).
namespace ravelo {

inline constexpr int kSystemColorBase = static_cast<int>(0x80000000u);

bool IsSystemColor(int color);
// A system colour resolved from the application's palette (0 for an unknown one); any other
// value with its top byte dropped.
int ColorToRGB(int color);
QColor ToQColor(int color);
int FromQColor(const QColor& color);

}  // namespace ravelo
