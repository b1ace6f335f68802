#include "controls/Colors.h"

#include <QGuiApplication>
#include <QPalette>
#include <iterator>

namespace ravelo {
namespace {

struct SystemColor {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};

// The desktop's system colours by number, as palette roles.
constexpr SystemColor kSystemColors[] = {
    {QPalette::Active, QPalette::Button},           // scroll bar
    {QPalette::Active, QPalette::Dark},             // desktop background
    {QPalette::Active, QPalette::Highlight},        // active caption
    {QPalette::Inactive, QPalette::Mid},            // inactive caption
    {QPalette::Active, QPalette::Window},           // menu
    {QPalette::Active, QPalette::Base},             // window
    {QPalette::Active, QPalette::Shadow},           // window frame
    {QPalette::Active, QPalette::WindowText},       // menu text
    {QPalette::Active, QPalette::Text},             // window text
    {QPalette::Active, QPalette::HighlightedText},  // caption text
    {QPalette::Active, QPalette::Button},           // active border
    {QPalette::Inactive, QPalette::Button},         // inactive border
    {QPalette::Active, QPalette::Dark},             // application work space
    {QPalette::Active, QPalette::Highlight},        // highlight
    {QPalette::Active, QPalette::HighlightedText},  // highlight text
    {QPalette::Active, QPalette::Button},           // button face
    {QPalette::Active, QPalette::Dark},             // button shadow
    {QPalette::Disabled, QPalette::Text},           // grey text
    {QPalette::Active, QPalette::ButtonText},       // button text
    {QPalette::Inactive, QPalette::WindowText},     // inactive caption text
    {QPalette::Active, QPalette::Light},            // button highlight
    {QPalette::Active, QPalette::Shadow},           // 3-D dark shadow
    {QPalette::Active, QPalette::Midlight},         // 3-D light
    {QPalette::Active, QPalette::ToolTipText},      // tool-tip text
    {QPalette::Active, QPalette::ToolTipBase},      // tool-tip background
};

}  // namespace

bool IsSystemColor(int color) { return color < 0; }

int ColorToRGB(int color) {
  if (!IsSystemColor(color)) return color & 0x00FFFFFF;
  const unsigned index = static_cast<unsigned>(color) & 0xFFu;
  if ((static_cast<unsigned>(color) & 0x7FFFFF00u) != 0 || index >= std::size(kSystemColors)) return 0;
  const SystemColor& c = kSystemColors[index];
  return FromQColor(QGuiApplication::palette().color(c.group, c.role));
}

QColor ToQColor(int color) {
  const int rgb = ColorToRGB(color);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

int FromQColor(const QColor& color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

}  // namespace ravelo
