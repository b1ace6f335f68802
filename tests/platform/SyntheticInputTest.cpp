/*
 * Drives the synthetic input against real X windows and reads back what the server delivered to
 * them. Each test creates its windows, selects key or button events on them and sets the focus;
 * the helpers then drain the event queue, so that a later check sees just what came since the last
 * one. Keys go to the focused window or nowhere, wheel turns go to the control at a point whatever
 * has the focus, and Escape can be withheld from the focused window for a time.
 */
#include "platform/SyntheticInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <QPoint>

#include "tests/platform/X11TestWindows.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace ravelo::platform {
namespace {

bool AnyKeyDown(Display* display) {
  // The server reports one bit per keycode, 256 in 32 bytes, so a single nonzero byte means that
  // some key is down.
  char keys[32];
  XQueryKeymap(display, keys);
  return std::any_of(std::begin(keys), std::end(keys), [](char k) { return k != 0; });
}

// The key presses that reached the window so far, by their key names.
std::vector<std::string> PressesAt(Display* display, Window window) {
  // Waits until the server has handled the requests sent before, so that their events are in the
  // queue when the loop looks.
  XSync(display, False);
  std::vector<std::string> presses;
  XEvent event;
  // Releases are taken out along with the presses, though they are not returned; otherwise they
  // would stay queued. Events of other windows are left for their own check.
  while (XCheckWindowEvent(display, window, KeyPressMask | KeyReleaseMask, &event))
    if (event.type == KeyPress) presses.push_back(XKeysymToString(XLookupKeysym(&event.xkey, 0)));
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

  EXPECT_TRUE(input->HasKeyboardFocus(focused));
  EXPECT_FALSE(input->HasKeyboardFocus(other));
  for (SyntheticKey key : {SyntheticKey::kHome, SyntheticKey::kPageUp, SyntheticKey::kPageDown, SyntheticKey::kUp,
                           SyntheticKey::kDown})
    EXPECT_TRUE(input->PressKey(focused, key));
  // X names the Page Up and Page Down keys Prior and Next.
  EXPECT_EQ(PressesAt(x.display(), focused), (std::vector<std::string>{"Home", "Prior", "Next", "Up", "Down"}));
  EXPECT_FALSE(AnyKeyDown(x.display()));

  // Not focused: nothing is pressed.
  EXPECT_FALSE(input->PressKey(other, SyntheticKey::kPageDown));
  EXPECT_FALSE(AnyKeyDown(x.display()));
  EXPECT_TRUE(PressesAt(x.display(), focused).empty());
  EXPECT_TRUE(PressesAt(x.display(), other).empty());
}

// The button presses that reached the window so far, each as the button and the point in the
// window.
std::vector<std::pair<unsigned, QPoint>> ButtonsAt(Display* display, Window window) {
  XSync(display, False);
  std::vector<std::pair<unsigned, QPoint>> presses;
  XEvent event;
  while (XCheckWindowEvent(display, window, ButtonPressMask | ButtonReleaseMask, &event))
    if (event.type == ButtonPress) presses.emplace_back(event.xbutton.button, QPoint(event.xbutton.x, event.xbutton.y));
  return presses;
}

// Gives the pointer in root coordinates; the state of buttons and modifiers goes to mask when one
// is passed.
QPoint PointerAt(Display* display, unsigned* mask = nullptr) {
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned buttons = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &buttons);
  if (mask) *mask = buttons;
  return QPoint(rx, ry);
}

TEST(SyntheticInput, TheWheelReachesTheControlAtThePointAndNeverAWindowOverIt) {
  X11_TEST_SETUP();
  const Window window = x.CreateWindow(QRect(10, 10, 300, 200));
  const Window control = x.CreateWindow(QRect(100, 50, 150, 100), window);
  const Window elsewhere = x.CreateWindow(QRect(400, 10, 100, 100));
  for (Window w : {window, control, elsewhere}) XSelectInput(x.display(), w, ButtonPressMask | ButtonReleaseMask);
  XSetInputFocus(x.display(), elsewhere, RevertToParent, CurrentTime);
  XSync(x.display(), False);
  auto input = CreateX11SyntheticInput();
  using Presses = std::vector<std::pair<unsigned, QPoint>>;

  // Inside the control, away from its corner; the wheel without the focus, the pointer brought
  // back to the point from wherever the user moved it.
  XWarpPointer(x.display(), None, x.root(), 0, 0, 0, 0, 450, 50);
  EXPECT_TRUE(input->TurnWheel(control, QPoint(180, 110), 2));
  EXPECT_TRUE(input->TurnWheel(control, QPoint(180, 110), -1));
  // A positive count turns with Button5 and a negative one with Button4, one press a step, so 2
  // and then -1 give 5, 5, 4. The control's corner lies at (10 + 100, 10 + 50) = (110, 60) on the
  // screen, so (180, 110) arrives as (70, 50).
  EXPECT_EQ(ButtonsAt(x.display(), control),
            (Presses{{Button5, QPoint(70, 50)}, {Button5, QPoint(70, 50)}, {Button4, QPoint(70, 50)}}));
  EXPECT_TRUE(ButtonsAt(x.display(), window).empty());
  EXPECT_TRUE(ButtonsAt(x.display(), elsewhere).empty());
  // A point of the window beside the control is not the control's.
  EXPECT_FALSE(input->TurnWheel(control, QPoint(30, 30), 1));
  // The parent window does hold (30, 30), so a turn made there regardless would show up in its
  // events.
  EXPECT_TRUE(ButtonsAt(x.display(), window).empty());

  // Another window has come over the point: nothing is turned.
  const Window over = x.CreateWindow(QRect(150, 80, 100, 100));
  XSelectInput(x.display(), over, ButtonPressMask | ButtonReleaseMask);
  // The new window spans 150 to 249 across and 80 to 179 down, so it covers (180, 110).
  EXPECT_FALSE(input->TurnWheel(control, QPoint(180, 110), 1));
  EXPECT_TRUE(ButtonsAt(x.display(), over).empty());
  EXPECT_TRUE(ButtonsAt(x.display(), control).empty());
  unsigned mask = 0;
  EXPECT_EQ(PointerAt(x.display(), &mask), QPoint(180, 110));
  EXPECT_EQ(mask & (Button1Mask | Button4Mask | Button5Mask), 0u) << "no button stays down";
}

TEST(SyntheticInput, EscapeIsKeptFromTheFocusedWindowWhileCaughtAndGivenBackAfter) {
  X11_TEST_SETUP();
  const Window focused = x.CreateWindow(QRect(10, 10, 100, 100));
  XSelectInput(x.display(), focused, KeyPressMask | KeyReleaseMask);
  XSetInputFocus(x.display(), focused, RevertToParent, CurrentTime);
  XSync(x.display(), False);
  const KeyCode escape = XKeysymToKeycode(x.display(), XK_Escape);
  // The argument only says whether Shift is held. Shift goes down before Escape and comes up after
  // it, so the whole tap carries the modifier and no key stays down.
  const auto press = [&](unsigned modifier) {
    const KeyCode shift = XKeysymToKeycode(x.display(), XK_Shift_L);
    if (modifier) XTestFakeKeyEvent(x.display(), shift, True, CurrentTime);
    XTestFakeKeyEvent(x.display(), escape, True, CurrentTime);
    XTestFakeKeyEvent(x.display(), escape, False, CurrentTime);
    if (modifier) XTestFakeKeyEvent(x.display(), shift, False, CurrentTime);
    XSync(x.display(), False);
  };
  auto input = CreateX11SyntheticInput();

  input->CatchEscape(true);
  EXPECT_FALSE(input->EscapePressed());
  for (const unsigned modifier : {0u, 1u}) {
    press(modifier);
    EXPECT_TRUE(input->EscapePressed()) << "with a modifier: " << modifier;
    // With Shift held, its own press may reach the window, so the check looks for Escape rather
    // than for an empty list.
    const auto presses = PressesAt(x.display(), focused);
    EXPECT_TRUE(std::find(presses.begin(), presses.end(), "Escape") == presses.end()) << "reached the window";
  }
  input->CatchEscape(false);
  // Ending the catch also forgets the press seen during it.
  EXPECT_FALSE(input->EscapePressed());
  press(0);
  EXPECT_EQ(PressesAt(x.display(), focused), std::vector<std::string>{"Escape"}) << "given back";
  // Caught again, it starts unpressed.
  input->CatchEscape(true);
  EXPECT_FALSE(input->EscapePressed());
  input->CatchEscape(false);
  EXPECT_FALSE(AnyKeyDown(x.display()));

  // Another program holds the key with a modifier (a window manager's binding): the plain key,
  // tapped, is still caught and kept from the window, and given back after.
  const Window root = DefaultRootWindow(x.display());
  // X refuses a client a grab of a key with AnyModifier while another client holds one combination
  // of that key, here Escape with Mod4. The plain tap must be caught all the same.
  XGrabKey(x.display(), escape, Mod4Mask, root, False, GrabModeAsync, GrabModeAsync);
  XSync(x.display(), False);
  input->CatchEscape(true);
  press(0);
  EXPECT_TRUE(input->EscapePressed()) << "a tap, with the key held elsewhere with a modifier";
  EXPECT_TRUE(PressesAt(x.display(), focused).empty()) << "reached the window";
  input->CatchEscape(false);
  // An ungrab has to name the same key, modifier and window as the grab it ends.
  XUngrabKey(x.display(), escape, Mod4Mask, root);
  press(0);
  EXPECT_EQ(PressesAt(x.display(), focused), std::vector<std::string>{"Escape"}) << "given back";
}

}  // namespace
}  // namespace ravelo::platform
