#pragma once

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ravelo::platform {

// An X window id; 0 is none.
using WindowId = std::uint64_t;

// Where a top-level window shows on the screen and what is stacked above it.
struct WindowAndAbove {
  // Border included; with a window manager, its frame.
  QRect window;
  // The viewable top-level windows above it, override-redirect ones (menus, tips) among them;
  // bottom first.
  std::vector<QRect> above;
};

// What the capture commands ask about the windows on the screen. Every call copes with a window
// that has vanished meanwhile: it answers none, false or nullopt and the process goes on.
class WindowSource {
 public:
  virtual ~WindowSource() = default;

  // The pointer's position on the screen; nullopt without a display or when the pointer is on
  // another screen.
  virtual std::optional<QPoint> PointerPosition() = 0;

  // The application window at a screen point: the topmost visible window there, and inside a
  // window manager's frame the client window it holds. Windows in `skip` (our own full-screen
  // pick overlays) are looked through. 0 when only the desktop's root is there.
  virtual WindowId TopLevelWindowAt(QPoint point, std::span<const WindowId> skip = {}) = 0;

  // The top-level window that holds `window` and the rectangles of those above it, read from
  // the stacking order at once. nullopt when the window is gone or not viewable (minimised, on
  // another desktop).
  virtual std::optional<WindowAndAbove> StackedAbove(WindowId window) = 0;

  // The innermost window at a screen point (the control under the cursor), found from the
  // same topmost window down through its children. 0 when only the root is there.
  virtual WindowId DeepestWindowAt(QPoint point, std::span<const WindowId> skip = {}) = 0;

  // The window the user works in: the window manager's _NET_ACTIVE_WINDOW, else the window
  // with the input focus taken up to its application window. 0 when there is none.
  virtual WindowId ForegroundWindow() = 0;

  // The window's rectangle on the screen with its border and the window manager's frame
  // (_NET_FRAME_EXTENTS); nullopt for a window that no longer exists.
  virtual std::optional<QRect> WindowRect(WindowId window) = 0;

  // The inside of the window (no border, no frame) in screen coordinates.
  virtual std::optional<QRect> ClientRect(WindowId window) = 0;

  // True when the window manager has maximised the window both ways (_NET_WM_STATE).
  virtual bool IsMaximised(WindowId window) = 0;

  // The window's title in UTF-8 (_NET_WM_NAME, else WM_NAME); empty when it has none.
  virtual std::string WindowTitle(WindowId window) = 0;

  // The id of the process that owns the window, as it states it (_NET_WM_PID); 0 when unknown.
  virtual std::int64_t ProcessOf(WindowId window) = 0;

  // True while the window exists.
  virtual bool IsValidWindow(WindowId window) = 0;

  // Restacks the top-level window that holds `window` (one of ours, not managed by a window
  // manager) directly below the top-level window that holds `above` (with a window manager,
  // its frame), so that `above` stays in front of it and everything else behind. False when
  // either window is gone or both are the same top-level window.
  virtual bool StackBelow(WindowId window, WindowId above) = 0;

  // Raises the top-level window that holds `window` (with a window manager, its frame) above
  // every other, leaving the input focus where it is. False when the window is gone.
  virtual bool RaiseWindow(WindowId window) = 0;

  // Makes the window the one the user works in: asks the window manager through
  // _NET_ACTIVE_WINDOW when it offers that, else raises the window and gives it the input
  // focus. False when the window is gone.
  virtual bool ActivateWindow(WindowId window) = 0;
};

// Over the shared connection.
std::unique_ptr<WindowSource> CreateX11WindowSource();

}  // namespace ravelo::platform
