#pragma once

#include <QPoint>
#include <QRect>
#include <memory>
#include <optional>
#include <string>

#include "imaging/Pngcodec.h"
#include "imaging/Rawbmp.h"

// The window capture modes of the foreground window: "Standard" and "ExpandArea" take the
// window with a margin; "AlphaChannel" takes it over a white and over a black background and
// derives a picture with an alpha channel from the two.
namespace ravelo {

class TScreenGrabber;
class TFormFakeBackground;

enum class TWindowCaptureMode { Standard, ExpandArea, AlphaChannel };

// The setting's text, compared with case: "ExpandArea", "AlphaChannel"; anything else is
// Standard.
TWindowCaptureMode ParseWindowCaptureMode(const std::string& text);

// The margin of the alpha capture on every side, in pixels, whatever the settings say.
constexpr int kAlphaMargin = 20;

// The rectangle a window capture takes.
struct TPaddedRect {
  QRect Rect;
  // Where the window's own top-left lies relative to Rect's (the margin's size), or, for a
  // maximised window, how much of the window was cut off at the left and top.
  QPoint Offset;
};

// A window that is not maximised grows by the pads on the left and right and at the top and
// bottom. A maximised one loses the parts of its frame that lie outside its monitor.
TPaddedRect PadWindowRect(const QRect& window, bool maximised, int xPad, int yPad,
                          const QRect& monitor);

// The foreground window's rectangle (screen coordinates) adjusted by PadWindowRect on the
// monitor that holds its centre and cut to the monitors (ClipToMonitors); nullopt when there
// is no foreground window.
std::optional<QRect> GetForegroundWindowRect(int xPad, int yPad);

// The Standard and ExpandArea modes: waits the grabber's delay, then takes the padded
// foreground window from the screen as far as the monitors show it (parts between monitors
// come out black). topLeft gets that rectangle's top-left. Null when there is no foreground
// window; EScreenGrab when the screen cannot be read.
std::unique_ptr<TRawBMP> GrabForegroundWindow(TScreenGrabber& grabber, int xPad, int yPad,
                                              QPoint& topLeft);

// The AlphaChannel mode: the foreground window with a margin of kAlphaMargin, grabbed once
// over a white and once over a black background (each after the grabber's delay), merged by
// MergeAlpha. topLeft gets the rectangle's top-left. Null when there is no foreground window
// or it went away; EScreenGrab when the screen cannot be read.
std::unique_ptr<TPngPicture> GrabForegroundWindowWithAlpha(TScreenGrabber& grabber,
                                                           TFormFakeBackground& background,
                                                           QPoint& topLeft);

// The picture with alpha of two grabs of the same size: per pixel the fraction
// (black blue - white blue + 255) / 255, held to [0, 1], is the alpha; a pixel with a
// fraction strictly between 0 and 1 takes the black grab's colour divided by the fraction
// (rounded, at most 255), any other keeps the white grab's colour. Grabs of different sizes
// throw invalid_argument.
std::unique_ptr<TPngPicture> MergeAlpha(const TRawBMP& overWhite, const TRawBMP& overBlack);

}  // namespace ravelo
