/*
 * Turns stored colour numbers into screen colours and back. ToQColor goes through ColorToRGB,
 * which resolves system colours from the palette in force at the time of the call, so a result
 * kept for later can go stale. FromQColor packs only red, green and blue: alpha is lost, and a
 * system colour number does not survive a round trip.
 */
#include "controls/Colors.h"

#include <QGuiApplication>
#include <QPalette>
#include <iterator>

namespace ravelo {
namespace {

// The group selects the active, inactive or disabled shade of the role; NoRole marks a number that
// has no colour.
struct SystemColor {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};

// The palette entry that stands in for each system colour number (scroll bar = 0 to menu
// bar = 30); number 25 is unused and reads black.
constexpr SystemColor kSystemColors[] = {
    {QPalette::Active, QPalette::Button},           {QPalette::Active, QPalette::Dark},
    {QPalette::Active, QPalette::Highlight},        {QPalette::Inactive, QPalette::Highlight},
    {QPalette::Active, QPalette::Window},           {QPalette::Active, QPalette::Base},
    {QPalette::Active, QPalette::Shadow},           {QPalette::Active, QPalette::WindowText},
    {QPalette::Active, QPalette::Text},             {QPalette::Active, QPalette::HighlightedText},
    {QPalette::Active, QPalette::Window},           {QPalette::Inactive, QPalette::Window},
    {QPalette::Active, QPalette::Mid},              {QPalette::Active, QPalette::Highlight},
    {QPalette::Active, QPalette::HighlightedText},  {QPalette::Active, QPalette::Button},
    {QPalette::Active, QPalette::Dark},             {QPalette::Disabled, QPalette::Text},
    {QPalette::Active, QPalette::ButtonText},       {QPalette::Inactive, QPalette::HighlightedText},
    {QPalette::Active, QPalette::Light},            {QPalette::Active, QPalette::Shadow},
    {QPalette::Active, QPalette::Midlight},         {QPalette::Active, QPalette::ToolTipText},
    {QPalette::Active, QPalette::ToolTipBase},      {QPalette::Active, QPalette::NoRole},
    {QPalette::Active, QPalette::Link},             {QPalette::Active, QPalette::Highlight},
    {QPalette::Inactive, QPalette::Highlight},      {QPalette::Active, QPalette::Highlight},
    {QPalette::Active, QPalette::Window},
};

}  // namespace

int ColorToRGB(int color) {
  if (!IsSystemColor(color)) return color & 0x00FFFFFF;
  const unsigned index = static_cast<unsigned>(color) & 0xFFu;
  // The number sits in the low byte and bits 8 to 30 must be clear. The table has 31 entries, so
  // index 30 is the last one valid and 31 already gives black.
  if ((static_cast<unsigned>(color) & 0x7FFFFF00u) != 0 || index >= std::size(kSystemColors)) return 0;
  const SystemColor& c = kSystemColors[index];
  if (c.role == QPalette::NoRole) return 0;
  // Models paint on worker threads too, where there may be no application palette to ask.
  const QPalette palette = qGuiApp ? QGuiApplication::palette() : QPalette();
  return FromQColor(palette.color(c.group, c.role));
}

QColor ToQColor(int color) {
  const int rgb = ColorToRGB(color);
  // Red is the lowest byte, the reverse of the usual RRGGBB order: 0x00FF8000 gives red 0, green
  // 128, blue 255. FromQColor packs in the same order.
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

int FromQColor(const QColor& color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

}  // namespace ravelo
