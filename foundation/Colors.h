#pragma once

#include <cstdint>

// Colours as the program stores them: 0x00BBGGRR, and the negative values 0x80000000 + n that
// name the desktop's system colour n (window, button face, highlight, ...).
namespace ravelo {

using TColor = std::int32_t;

inline constexpr TColor kSystemColorBase = INT32_MIN;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clWindow = kSystemColorBase + 5;
inline constexpr TColor clWindowText = kSystemColorBase + 8;
inline constexpr TColor clBtnFace = kSystemColorBase + 15;
inline constexpr TColor clInfoBk = kSystemColorBase + 24;

constexpr int GetRValue(TColor rgb) { return rgb & 0xFF; }
constexpr int GetGValue(TColor rgb) { return (rgb >> 8) & 0xFF; }
constexpr int GetBValue(TColor rgb) { return (rgb >> 16) & 0xFF; }
constexpr TColor RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }

constexpr bool IsSystemColor(int color) { return color < 0; }

}  // namespace ravelo
