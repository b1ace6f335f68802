/*
 * Checks what the window source reports and changes on a live X display: which window lies at a
 * point, what is stacked above a window, its rectangles, title and state, the foreground window,
 * stacking, raising and activation. The tests build the window tree themselves and compare the
 * answers with known geometry or with the server's own stacking order and focus, read by Stack and
 * Focus. Callers name the client window, while position and stacking are those of the frame around
 * it, so many tests use ManagedWindow to keep the two apart. Requests made directly through Xlib
 * are often followed by XSync, so that the server has carried them out before the source is asked.
 */
#include "platform/WindowSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/platform/X11TestWindows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace ravelo::platform {
namespace {

// Without a window manager the test plays its part: a frame window holding a client window
// marked with WM_STATE, and the EWMH properties a manager would set.
struct ManagedWindow {
  // The frame is the top-level window in the server's tree; the client is its child and the one
  // the source reports as top level.
  Window frame, client;
  ManagedWindow(test::TestConnection& x, const QRect& frameRect, int left, int right, int top,
                int bottom) {
    frame = x.CreateWindow(frameRect, 0, false);
    // The client's rectangle is the frame's less its borders, moved to be relative to the frame. A
    // frame of 400 by 300 at (200, 150) with borders 4, 4, 24, 4 gives (204, 174) on the screen,
    // and so a client at (4, 24) of 392 by 272.
    client = x.CreateWindow(frameRect.adjusted(left, top, -right, -bottom).translated(
                                -frameRect.topLeft()),
                            frame);
    x.SetCardinals(client, "WM_STATE", "WM_STATE", {1, 0});
    // The property holds left, right, top, bottom, an order unlike that of QRect::adjusted above.
    x.SetCardinals(client, "_NET_FRAME_EXTENTS", "CARDINAL",
                   {static_cast<unsigned long>(left), static_cast<unsigned long>(right),
                    static_cast<unsigned long>(top), static_cast<unsigned long>(bottom)});
  }
};

TEST(X11WindowSource, FindsTheWindowsAtAPoint) {
  X11_TEST_SETUP();
  auto windows = CreateX11WindowSource();
  const Window below = x.CreateWindow(QRect(100, 100, 400, 300));
  const ManagedWindow managed(x, QRect(200, 150, 400, 300), 4, 4, 24, 4);
  const Window control = x.CreateWindow(QRect(20, 20, 50, 30), managed.client);
  const Window overlay = x.CreateWindow(QRect(0, 0, 700, 600));  // our pick form
  const WindowId skip[] = {overlay};

  // In the control, in the client beside it, on the frame's title bar, and beside the frame.
  struct Case {
    QPoint point;
    // The two differ on a frame: over the title bar the top level is still the client, but the
    // deepest window is the frame, as the client does not reach there.
    WindowId topLevel, deepest;
  };
  // The client starts at (204, 174) and the control at (224, 194), so the first point, (234, 204),
  // is 10 pixels inside the control. The third, (250, 160), lies above the client's top edge.
  const Case cases[] = {
      {{200 + 4 + 30, 150 + 24 + 30}, managed.client, control},
      {{200 + 4 + 200, 150 + 24 + 100}, managed.client, managed.client},
      {{250, 160}, managed.client, managed.frame},
      {{120, 120}, below, below},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
    EXPECT_EQ(windows->TopLevelWindowAt(c.point, skip), c.topLevel);
    EXPECT_EQ(windows->DeepestWindowAt(c.point, skip), c.deepest);
    // Without the skip list the overlay wins, since it was created last and covers all four
    // points.
    EXPECT_EQ(windows->TopLevelWindowAt(c.point), overlay);
    EXPECT_EQ(windows->DeepestWindowAt(c.point), overlay);
  }
  // An unmapped window is not there.
  XUnmapWindow(x.display(), managed.frame);
  XSync(x.display(), False);
  // The point (450, 350) is inside both the frame and the window below it, so the lower one shows
  // once the frame is unmapped.
  EXPECT_EQ(windows->TopLevelWindowAt(QPoint(450, 350), skip), below);
}

TEST(X11WindowSource, ReadsTheWindowsStackedAboveAWindowFromTheStackingOrder) {
  X11_TEST_SETUP();
  auto windows = CreateX11WindowSource();
  x.CreateWindow(QRect(0, 0, 700, 600));  // below: not counted
  const ManagedWindow managed(x, QRect(200, 150, 400, 300), 4, 4, 24, 4);
  const Window control = x.CreateWindow(QRect(20, 20, 50, 30), managed.client);
  // Above it: a tip of a few pixels with a border, an unmapped window, one that takes only
  // input, and one far away.
  x.CreateWindow(QRect(250, 200, 3, 3), 0, true, 1);
  const Window unmapped = x.CreateWindow(QRect(300, 300, 50, 50));
  XUnmapWindow(x.display(), unmapped);
  // An InputOnly window has no pixels and hides nothing, so it must not be listed even though it
  // is mapped and overlaps the frame.
  const Window inputOnly = XCreateWindow(x.display(), x.root(), 210, 160, 100, 100, 0, 0,
                                         InputOnly, CopyFromParent, 0, nullptr);
  XMapWindow(x.display(), inputOnly);
  x.CreateWindow(QRect(900, 700, 20, 20));
  XSync(x.display(), False);

  // Listed from the bottom up, each with its border: the tip is 3 pixels plus 1 on either side, so
  // 5 by 5. The far window counts although it does not overlap.
  const std::vector<QRect> above{QRect(250, 200, 5, 5), QRect(900, 700, 20, 20)};
  // A client, a control inside it and the frame itself all lead to the same frame and the same
  // list.
  for (const Window window : {managed.client, control, managed.frame}) {
    const auto stack = windows->StackedAbove(window);
    ASSERT_TRUE(stack.has_value());
    EXPECT_EQ(stack->window, QRect(200, 150, 400, 300)) << "the frame";
    EXPECT_EQ(stack->above, above);
  }

  XUnmapWindow(x.display(), managed.frame);
  XSync(x.display(), False);
  // The client is itself still mapped, but an unmapped parent keeps it off the screen.
  EXPECT_FALSE(windows->StackedAbove(managed.client).has_value()) << "not on the screen";
  // Destroying a window destroys its children too, so the control's id is stale after this.
  XDestroyWindow(x.display(), managed.frame);
  XSync(x.display(), False);
  EXPECT_FALSE(windows->StackedAbove(control).has_value()) << "gone";
}

TEST(X11WindowSource, MeasuresFrameBorderAndClient) {
  X11_TEST_SETUP();
  auto windows = CreateX11WindowSource();
  const ManagedWindow managed(x, QRect(300, 200, 500, 400), 5, 6, 30, 7);
  EXPECT_EQ(windows->WindowRect(managed.client), QRect(300, 200, 500, 400));
  // The borders come off the frame's rectangle: 300 + 5 and 200 + 30 for the corner, 500 - 5 - 6 =
  // 489 and 400 - 30 - 7 = 363 for the size.
  EXPECT_EQ(windows->ClientRect(managed.client), QRect(305, 230, 489, 363));

  // A plain window with an X border: the border belongs to the window, not to the client.
  const Window bordered = x.CreateWindow(QRect(40, 50, 100, 80), 0, true, 3);
  // A border of 3 adds 6 to each dimension. X places a window by the outer corner of its border,
  // so the client starts 3 further in, at (43, 53).
  EXPECT_EQ(windows->WindowRect(bordered), QRect(40, 50, 106, 86));
  EXPECT_EQ(windows->ClientRect(bordered), QRect(43, 53, 100, 80));
}

TEST(X11WindowSource, ReadsMaximisedStateAndTitle) {
  X11_TEST_SETUP();
  auto windows = CreateX11WindowSource();
  const Window window = x.CreateWindow(QRect(10, 10, 50, 50));
  EXPECT_FALSE(windows->IsMaximised(window));
  const unsigned long vert = x.Intern("_NET_WM_STATE_MAXIMIZED_VERT");
  const unsigned long horz = x.Intern("_NET_WM_STATE_MAXIMIZED_HORZ");
  x.SetCardinals(window, "_NET_WM_STATE", "ATOM", {vert});
  // Maximised in one direction alone does not count; both atoms must be there, in whatever order
  // and among others.
  EXPECT_FALSE(windows->IsMaximised(window));
  x.SetCardinals(window, "_NET_WM_STATE", "ATOM", {x.Intern("_NET_WM_STATE_ABOVE"), horz, vert});
  EXPECT_TRUE(windows->IsMaximised(window));

  EXPECT_EQ(windows->WindowTitle(window), "");
  XStoreName(x.display(), window, "Caf\xE9");  // WM_NAME is Latin-1
  XSync(x.display(), False);
  // Titles are returned as UTF-8, so the single byte E9 becomes the two bytes C3 A9.
  EXPECT_EQ(windows->WindowTitle(window), "Caf\xC3\xA9");
  const std::string utf8 = "Fen\xC3\xAAtre \xE2\x82\xAC";
  XChangeProperty(x.display(), window, x.Intern("_NET_WM_NAME"), x.Intern("UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
  XSync(x.display(), False);
  // WM_NAME is still set, so _NET_WM_NAME takes precedence when a window has both.
  EXPECT_EQ(windows->WindowTitle(window), utf8);
}

TEST(X11WindowSource, ForegroundIsTheActiveWindowElseTheFocusTopLevel) {
  X11_TEST_SETUP();
  auto windows = CreateX11WindowSource();
  const ManagedWindow managed(x, QRect(50, 50, 300, 200), 2, 2, 20, 2);
  const Window control = x.CreateWindow(QRect(10, 10, 40, 20), managed.client);
  const Window other = x.CreateWindow(QRect(400, 50, 100, 100));

  x.SetCardinals(x.root(), "_NET_ACTIVE_WINDOW", "WINDOW", {other});
  EXPECT_EQ(windows->ForegroundWindow(), other);

  // No active window (the property gone, or naming a window that vanished): the focus decides.
  XSetInputFocus(x.display(), control, RevertToParent, CurrentTime);
  x.SetCardinals(x.root(), "_NET_ACTIVE_WINDOW", "WINDOW", {0x7ffffff0ul});
  // The focus is on a control, and the answer is the client that holds it.
  EXPECT_EQ(windows->ForegroundWindow(), managed.client);
  x.DeleteProperty(x.root(), "_NET_ACTIVE_WINDOW");
  EXPECT_EQ(windows->ForegroundWindow(), managed.client);
  XSetInputFocus(x.display(), other, RevertToParent, CurrentTime);
  XSync(x.display(), False);
  EXPECT_EQ(windows->ForegroundWindow(), other);
  XSetInputFocus(x.display(), PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(x.display(), False);
  // PointerRoot is a focus mode and not a window, so there is no foreground window to name.
  EXPECT_EQ(windows->ForegroundWindow(), 0u);
}

// Xlib's default error handler ends the program when a request names a destroyed window, so the
// source has to turn that case into an answer: false, no value or an empty title.
TEST(X11WindowSource, AVanishedWindowAnswersNone) {
  X11_TEST_SETUP();
  auto windows = CreateX11WindowSource();
  const Window window = x.CreateWindow(QRect(10, 10, 50, 50));
  EXPECT_TRUE(windows->IsValidWindow(window));
  XDestroyWindow(x.display(), window);
  XSync(x.display(), False);
  EXPECT_FALSE(windows->IsValidWindow(window));
  EXPECT_FALSE(windows->WindowRect(window).has_value());
  EXPECT_FALSE(windows->ClientRect(window).has_value());
  EXPECT_FALSE(windows->IsMaximised(window));
  EXPECT_EQ(windows->WindowTitle(window), "");
  EXPECT_FALSE(windows->IsValidWindow(0));
}

// The top-level windows of the root, bottom of the stack first.
std::vector<Window> Stack(test::TestConnection& x) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  XQueryTree(x.display(), x.root(), &root, &parent, &children, &count);
  // With no children the list is null and the count 0, which makes an empty vector.
  std::vector<Window> stack(children, children + count);
  if (children) XFree(children);
  return stack;
}

// A higher position is nearer the top. A window that is not a direct child of the root gives the
// length of the stack, so pass the frame and not its client.
int StackPosition(test::TestConnection& x, Window window) {
  const auto stack = Stack(x);
  return static_cast<int>(std::find(stack.begin(), stack.end(), window) - stack.begin());
}

TEST(X11WindowSource, StacksOneWindowRightBelowAnother) {
  X11_TEST_SETUP();
  auto windows = CreateX11WindowSource();
  const ManagedWindow managed(x, QRect(50, 50, 300, 200), 2, 2, 20, 2);
  const Window ours = x.CreateWindow(QRect(0, 0, 500, 400), 0, false);
  const Window other = x.CreateWindow(QRect(600, 0, 50, 50));
  // Below the frame that holds the client, and above everything the frame was above.
  ASSERT_TRUE(windows->StackBelow(ours, managed.client));
  XSync(x.display(), False);
  // The window was created after the frame and so started above it. Positions that differ by
  // exactly one show that nothing lies between the two.
  EXPECT_EQ(StackPosition(x, ours) + 1, StackPosition(x, managed.frame));
  EXPECT_LT(StackPosition(x, ours), StackPosition(x, other));
  // Both windows cover (60, 100), so finding the client there shows that the frame is in front.
  EXPECT_EQ(windows->TopLevelWindowAt(QPoint(60, 100)), managed.client);
  // A window cannot go below itself, nor below an id that names no window.
  EXPECT_FALSE(windows->StackBelow(ours, ours));
  EXPECT_FALSE(windows->StackBelow(ours, 0x7ffffff0ul));
}

// The window that has the input focus.
Window Focus(test::TestConnection& x) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(x.display(), &focus, &revert);
  return focus;
}

TEST(X11WindowSource, ActivatesWithoutAWindowManagerByRaisingAndFocusing) {
  X11_TEST_SETUP();
  auto windows = CreateX11WindowSource();
  const Window first = x.CreateWindow(QRect(0, 0, 100, 100));
  const Window second = x.CreateWindow(QRect(50, 50, 100, 100));
  ASSERT_TRUE(windows->ActivateWindow(first));
  XSync(x.display(), False);
  // The second window was created later and so lay above the first until the activation.
  EXPECT_GT(StackPosition(x, first), StackPosition(x, second));
  EXPECT_EQ(Focus(x), first);
  EXPECT_FALSE(windows->ActivateWindow(0x7ffffff0ul));
  // Takes the focus off this test's window again, so that it is not left there for what runs next.
  XSetInputFocus(x.display(), PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(x.display(), False);
}

// Raising puts the frame that holds a client above every window and leaves the focus where it
// was.
TEST(X11WindowSource, RaisesTheTopLevelWithoutTakingTheFocus) {
  X11_TEST_SETUP();
  auto windows = CreateX11WindowSource();
  const ManagedWindow managed(x, QRect(50, 50, 300, 200), 2, 2, 20, 2);
  const Window typing = x.CreateWindow(QRect(0, 0, 500, 400));
  XSetInputFocus(x.display(), typing, RevertToPointerRoot, CurrentTime);
  ASSERT_TRUE(windows->RaiseWindow(managed.client));
  XSync(x.display(), False);
  EXPECT_GT(StackPosition(x, managed.frame), StackPosition(x, typing));
  // The point is inside both windows, and the one created later covered it before the raise.
  EXPECT_EQ(windows->TopLevelWindowAt(QPoint(100, 100)), managed.client);
  EXPECT_EQ(Focus(x), typing);
  EXPECT_FALSE(windows->RaiseWindow(0x7ffffff0ul));
  XSetInputFocus(x.display(), PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(x.display(), False);
}

TEST(X11WindowSource, ReadsThePointerPosition) {
  X11_TEST_SETUP();
  // With no source window and the root as destination, the coordinates are absolute positions on
  // the screen.
  XWarpPointer(x.display(), None, x.root(), 0, 0, 0, 0, 321, 234);
  XSync(x.display(), False);
  EXPECT_EQ(CreateX11WindowSource()->PointerPosition(), QPoint(321, 234));
}

}  // namespace
}  // namespace ravelo::platform
