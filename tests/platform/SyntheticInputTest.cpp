#include "platform/SyntheticInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <QPoint>

#include "tests/platform/X11TestWindows.h"

#include <X11/keysym.h>

namespace ravelo::platform {
namespace {

bool AnyKeyDown(Display* display) {
  char keys[32];
  XQueryKeymap(display, keys);
  return std::any_of(std::begin(keys), std::end(keys), [](char k) { return k != 0; });
}

// The key presses that reached the window so far, as "Home+ctrl" or "Page_Down", "sent"
// marking events sent by a client.
std::vector<std::string> PressesAt(Display* display, Window window) {
  XSync(display, False);
  std::vector<std::string> presses;
  XEvent event;
  while (XCheckWindowEvent(display, window, KeyPressMask | KeyReleaseMask, &event)) {
    if (event.type != KeyPress) continue;
    std::string text = XKeysymToString(XLookupKeysym(&event.xkey, 0));
    if (event.xkey.state & ControlMask) text += "+ctrl";
    if (event.xkey.send_event) text += " sent";
    presses.push_back(text);
  }
  return presses;
}

TEST(SyntheticInput, KeysReachOnlyTheFocusedWindowAndNoneStaysDown) {
  X11_TEST_SETUP();
  const Window focused = x.CreateWindow(QRect(10, 10, 100, 100));
  const Window other = x.CreateWindow(QRect(200, 10, 100, 100));
  for (Window w : {focused, other}) XSelectInput(x.display(), w, KeyPressMask | KeyReleaseMask);
  XSetInputFocus(x.display(), focused, RevertToParent, CurrentTime);
  XSync(x.display(), False);
  auto input = CreateX11SyntheticInput();
  const SyntheticKey toTop[] = {SyntheticKey::kControl, SyntheticKey::kHome};
  const SyntheticKey pageDown[] = {SyntheticKey::kPageDown};

  EXPECT_TRUE(input->HasKeyboardFocus(focused));
  EXPECT_FALSE(input->HasKeyboardFocus(other));
  EXPECT_TRUE(input->PressKeys(InputRoute::kUserInput, focused, toTop));
  EXPECT_TRUE(input->PressKeys(InputRoute::kUserInput, focused, pageDown));
  EXPECT_EQ(PressesAt(x.display(), focused), (std::vector<std::string>{"Control_L", "Home+ctrl", "Next"}));
  EXPECT_FALSE(AnyKeyDown(x.display()));

  // Not focused: nothing is pressed.
  EXPECT_FALSE(input->PressKeys(InputRoute::kUserInput, other, toTop));
  EXPECT_FALSE(AnyKeyDown(x.display()));
  EXPECT_TRUE(PressesAt(x.display(), focused).empty());

  // Sent to the window itself, whatever has the focus.
  EXPECT_TRUE(input->PressKeys(InputRoute::kWindowEvents, other, toTop));
  EXPECT_EQ(PressesAt(x.display(), other), (std::vector<std::string>{"Control_L sent", "Home+ctrl sent"}));
  EXPECT_FALSE(AnyKeyDown(x.display()));
}

// The button presses that reached the window so far, each as the point in the window.
std::vector<QPoint> ClicksAt(Display* display, Window window) {
  XSync(display, False);
  std::vector<QPoint> clicks;
  XEvent event;
  while (XCheckWindowEvent(display, window, ButtonPressMask | ButtonReleaseMask, &event))
    if (event.type == ButtonPress && event.xbutton.button == Button1) clicks.emplace_back(event.xbutton.x, event.xbutton.y);
  return clicks;
}

TEST(SyntheticInput, AClickReachesTheControlAtThePointAndNeverAWindowOverIt) {
  X11_TEST_SETUP();
  const Window window = x.CreateWindow(QRect(10, 10, 300, 200));
  const Window control = x.CreateWindow(QRect(100, 50, 150, 100), window);
  for (Window w : {window, control}) XSelectInput(x.display(), w, ButtonPressMask | ButtonReleaseMask);
  XSync(x.display(), False);
  auto input = CreateX11SyntheticInput();

  // Inside the control, away from its corner.
  EXPECT_TRUE(input->Click(control, QPoint(180, 110)));
  EXPECT_EQ(ClicksAt(x.display(), control), std::vector<QPoint>{QPoint(70, 50)});
  EXPECT_TRUE(ClicksAt(x.display(), window).empty());
  // A point of the window beside the control is not the control's.
  EXPECT_FALSE(input->Click(control, QPoint(30, 30)));
  EXPECT_TRUE(ClicksAt(x.display(), window).empty());

  // Another window has come over the point: nothing is clicked.
  const Window over = x.CreateWindow(QRect(150, 80, 100, 100));
  XSelectInput(x.display(), over, ButtonPressMask | ButtonReleaseMask);
  EXPECT_FALSE(input->Click(control, QPoint(180, 110)));
  EXPECT_TRUE(ClicksAt(x.display(), over).empty());
  EXPECT_TRUE(ClicksAt(x.display(), control).empty());
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(x.display(), x.root(), &root, &child, &rx, &ry, &wx, &wy, &mask);
  EXPECT_EQ(mask & Button1Mask, 0u) << "no button stays down";
}

}  // namespace
}  // namespace ravelo::platform
