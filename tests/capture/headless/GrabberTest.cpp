/*
 * Runs the screen grabber against the fake patterned desktop and compares what it returns with the
 * pattern of the rectangle expected. Direct captures (desktop, rectangle) are called straight
 * away, while the interactive ones need a callback registered beforehand, which drives the pick
 * form by events as the capture call runs. The fake platform's monitors, pointer, cursor, windows
 * and readability are the inputs that tests change between calls.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include "capture/Multimonitor.h"
#include "capture/Pickform.h"
#include "capture/Screengrabber.h"
#include "capture/Screenpixels.h"
#include "catalog/Funzionicattura.h"
#include "tests/capture/PickDriver.h"
#include "tests/capture/headless/FakeDesktop.h"

namespace ravelo {
namespace {

using test::BitmapMismatch;
using test::DesktopPattern;
using test::DesktopPatternAt;
using test::QuietGrabber;
using test::SendMouse;

class Grabs : public test::FakeDesktopTest {
 protected:
  // The body runs before grabber_ and the fixture's fake platform are destroyed, so the pick
  // watches, whose callbacks use them, are cancelled while both still exist.
  ~Grabs() override { test::CancelPickWatches(); }
  QuietGrabber grabber_;
};

TEST_F(Grabs, DesktopIsThePrimaryMonitorAndAMonitorItsRectangle) {
  // The primary monitor is second in the list and away from the origin, so taking the first
  // monitor or starting at (0, 0) would show up as a mismatch.
  fake_->monitors = {{1, "Left", false, QRect(0, 0, 640, 1024), QRect(0, 0, 640, 1024)},
                     {2, "Right", true, QRect(640, 0, 640, 800), QRect(640, 0, 640, 800)}};
  // The fixture has already read the monitor list, so it has to be read again after the change.
  InitMonitors();
  auto desktop = grabber_.CaptureDesktop();
  ASSERT_TRUE(desktop);
  EXPECT_EQ(BitmapMismatch(*desktop, DesktopPattern(QRect(640, 0, 640, 800))), "");
  // CaptureRect writes the area it took back into its argument, hence a copy of the monitor's
  // rectangle.
  QRect left = MonitorByHandle(1)->Monitor;
  const auto monitor = grabber_.CaptureRect(left);
  ASSERT_TRUE(monitor);
  EXPECT_EQ(BitmapMismatch(*monitor, DesktopPattern(QRect(0, 0, 640, 1024))), "");
}

TEST_F(Grabs, CurrentMonitorIsTheSelectedOneOrTheOneUnderThePointer) {
  // The list is handed over directly here, so the handles and rectangles do not depend on the fake
  // platform's monitors.
  InitMonitors({{11, "DP-1", true, QRect(0, 0, 640, 512), QRect(0, 0, 640, 480)},
                {22, "HDMI-1", false, QRect(640, 0, 400, 300), QRect(640, 0, 400, 300)}});
  EXPECT_EQ(CurrentMonitor(false), nullptr);  // nothing selected yet
  SelectMonitor(22);
  EXPECT_EQ(CurrentMonitor(false)->Handle, 22u);
  fake_->pointer = QPoint(100, 100);
  EXPECT_EQ(CurrentMonitor(true)->Handle, 11u);
  fake_->pointer = QPoint(700, 100);
  EXPECT_EQ(CurrentMonitor(true)->Handle, 22u);
  fake_->pointer.reset();
  EXPECT_EQ(CurrentMonitor(true), nullptr) << "the pointer cannot be read";
  // Selecting a handle that is not in the list leaves nothing selected, instead of keeping monitor
  // 22.
  SelectMonitor(99);
  EXPECT_EQ(SelectedMonitor(), nullptr);
}

TEST_F(Grabs, CaptureRectIsNormalisedAndCutToTheMonitors) {
  struct Case {
    QRect asked, taken;
  };
  // A negative size reaches back from the corner: 300 - 100 = 200 and 200 - 50 = 150. The others
  // are cut at the desktop's edges: 1280 - 1180 = 100 columns and 1024 - 20 = 1004 rows, or the 50
  // columns and 40 rows left of a rectangle that starts at (-50, -40).
  for (const Case& c : {Case{QRect(300, 200, -100, -50), QRect(200, 150, 100, 50)},
                        Case{QRect(1180, 20, 9000, 9000), QRect(1180, 20, 100, 1004)},
                        Case{QRect(-50, -40, 100, 80), QRect(0, 0, 50, 40)}}) {
    QRect rect = c.asked;
    const auto bitmap = grabber_.CaptureRect(rect);
    EXPECT_EQ(rect, c.taken);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(BitmapMismatch(*bitmap, DesktopPattern(c.taken)), "");
    EXPECT_EQ(BitmapMismatch(grabber_.WorkBitmap(), DesktopPattern(c.taken)), "") << "the copy kept";
  }
  // An area without width still yields a bitmap, an empty one, and the grab counter must stay
  // where it was.
  QRect flat(10, 10, 0, 5);
  const int grabs = fake_->screenGrabs;
  const auto bitmap = grabber_.CaptureRect(flat);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->Width(), 0);
  EXPECT_EQ(fake_->screenGrabs, grabs) << "nothing to ask the screen for";
}

TEST_F(Grabs, AutoPutsTheCaptureOnTheClipboardAndRaisesOnCapture) {
  int captures = 0;
  grabber_.OnCapture = [&](TScreenGrabber& sender) {
    EXPECT_EQ(&sender, &grabber_);
    ++captures;
  };
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  QRect rect(0, 0, 30, 20);
  grabber_.CaptureRect(rect);
  // With Auto off the capture leaves the clipboard alone, yet OnCapture is raised, which is why
  // two captures are counted at the end.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  grabber_.Auto = true;
  grabber_.CaptureRect(rect);
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(30, 20));
  EXPECT_EQ(captures, 2);
}

TEST_F(Grabs, AnUnreadableScreenRaisesAndCapturesNothing) {
  fake_->screenReadable = false;
  int captures = 0;
  grabber_.OnCapture = [&](TScreenGrabber&) { ++captures; };
  EXPECT_THROW(grabber_.CaptureDesktop(), EScreenGrab);
  QRect rect(0, 0, 10, 10);
  EXPECT_THROW(grabber_.CaptureRect(rect), EScreenGrab);
  // The lower-level grab reports the same failure by a null result where the grabber throws.
  EXPECT_EQ(GrabScreenBitmap(rect), nullptr);
  EXPECT_EQ(captures, 0);
}

// The pick forms over the fake screen, driven by mouse and key events sent to them.
TEST_F(Grabs, SelectionIsTheDraggedRectangleAndAClickOrEscapeCancels) {
  struct Case {
    const char* name;
    QPoint from, to;
    bool escape;
    QRect taken;  // empty: nothing
  };
  // The three drags span the same corners and must give one rectangle. The far corner is not
  // included: 260 - 100 = 160 columns and 170 - 80 = 90 rows.
  const Case cases[] = {
      {"down and right", {100, 80}, {260, 170}, false, QRect(100, 80, 160, 90)},
      {"up and left", {260, 170}, {100, 80}, false, QRect(100, 80, 160, 90)},
      {"up and right", {100, 170}, {260, 80}, false, QRect(100, 80, 160, 90)},
      {"a click", {50, 50}, {50, 50}, false, QRect()},
      {"escape", {}, {}, true, QRect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stays -1 if the callback never runs, which tells that apart from a form that holds no grab.
    int heldDuringPick = -1;
    // Registered before the capture call, since that call returns only when the pick is over.
    test::WhenPickReady([&](TPickForm& form) {
      heldDuringPick = fake_->heldGrabs;
      if (c.escape) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QGuiApplication::sendEvent(&form, &escape);
        return;
      }
      SendMouse(form, QEvent::MouseButtonPress, c.from);
      SendMouse(form, QEvent::MouseMove, (c.from + c.to) / 2);
      SendMouse(form, QEvent::MouseMove, c.to);
      SendMouse(form, QEvent::MouseButtonRelease, c.to);
    });
    // A value no pick here would give, so a cancelled pick can be seen to leave the argument
    // untouched.
    QPoint topLeft(-1, -1);
    const auto bitmap = grabber_.CaptureSelection(topLeft);
    EXPECT_EQ(heldDuringPick, 1) << "the form holds the pointer and keyboard while it picks";
    EXPECT_EQ(fake_->heldGrabs, 0) << "and lets them go";
    if (c.taken.isEmpty()) {
      EXPECT_FALSE(bitmap);
      EXPECT_EQ(topLeft, QPoint(-1, -1));
      continue;
    }
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(topLeft, c.taken.topLeft());
    EXPECT_EQ(BitmapMismatch(*bitmap, DesktopPattern(c.taken)), "");
  }
}

TEST_F(Grabs, ObjectIsTheInnermostWindowUnderThePointerAfterTheClick) {
  const auto parent = fake_->AddWindow(QRect(100, 100, 400, 300)).id;
  auto& child = fake_->AddWindow(QRect(150, 140, 124, 84), parent);
  // The child's picture starts the pattern at its own corner, so it differs from the desktop
  // pixels at (150, 140) and shows which of the two was captured.
  child.picture = DesktopPattern(QRect(0, 0, 124, 84));
  struct Case {
    const char* name;
    QPoint click;
    QRect taken;  // empty: nothing
  };
  for (const Case& c : {Case{"the child", {200, 190}, child.rect}, Case{"the parent around it", {110, 110}, QRect(100, 100, 400, 300)},
                        Case{"the bare desktop", {900, 900}, QRect()}}) {
    SCOPED_TRACE(c.name);
    test::WhenPickReady([&](TPickForm& form) {
      // The events sent to the form do not move the fake platform's pointer, so it is set to the
      // clicked point as well.
      fake_->pointer = c.click;
      SendMouse(form, QEvent::MouseButtonPress, c.click);
      SendMouse(form, QEvent::MouseButtonRelease, c.click);
    });
    QPoint topLeft(-1, -1);
    const auto bitmap = grabber_.CaptureObject(topLeft);
    if (c.taken.isEmpty()) {
      EXPECT_FALSE(bitmap);
      continue;
    }
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(QRect(topLeft, QSize(bitmap->Width(), bitmap->Height())), c.taken);
    // Only the child was given a picture to compare with; the parent is checked by its rectangle
    // alone.
    if (c.taken == child.rect) {
      EXPECT_EQ(BitmapMismatch(*bitmap, child.picture), "") << "the child's own pixels";
    }
  }
}

// The pointer recorded with a capture is relative to the area taken, and its shape is drawn
// with its hot spot at that point.
TEST_F(Grabs, TheCursorIsRecordedRelativeToTheAreaAndDrawnAtItsHotSpot) {
  // An opaque red square of 4 x 4 pixels whose hot spot is one pixel in from its top-left corner.
  platform::CursorImage shape;
  shape.width = shape.height = 4;
  shape.xHot = shape.yHot = 1;
  shape.serial = 77;
  shape.argb.assign(16, 0xFFFF0000u);
  fake_->cursor = shape;
  fake_->pointer = QPoint(-1200, 50);
  // The area's left edge is subtracted even when negative: -1200 - (-1280) = 80.
  TCursorRecord cursor = CursorAtCapture(-1280, 0);
  EXPECT_EQ(cursor.X, 80);
  EXPECT_EQ(cursor.Y, 50);
  EXPECT_EQ(cursor.ID, 77);

  // In an area starting at (200, 100) the pointer is at (10, 30). Less the hot spot, the shape
  // covers columns 9 to 12 and rows 29 to 32, so (8, 28) and (13, 33), one step outside its
  // corners, still show the desktop.
  fake_->pointer = QPoint(210, 130);
  QRect rect(200, 100, 40, 40);
  QImage picture = TakeAsImage(grabber_.CaptureRect(rect)).convertToFormat(QImage::Format_RGB32);
  cursor = CursorAtCapture(rect.x(), rect.y());
  DrawCursorOnBitmap(picture, cursor);
  EXPECT_EQ(picture.pixel(9, 29), 0xFFFF0000u) << "the hot spot's top-left neighbour";
  EXPECT_EQ(picture.pixel(12, 32), 0xFFFF0000u);
  EXPECT_EQ(picture.pixel(13, 33), DesktopPatternAt(QPoint(213, 133)));
  EXPECT_EQ(picture.pixel(8, 28), DesktopPatternAt(QPoint(208, 128)));

  fake_->cursor.reset();
  cursor = CursorAtCapture(0, 0);
  EXPECT_EQ(cursor.X, 210) << "the position without the shape";
  EXPECT_EQ(cursor.ID, 0);
  // With neither shape nor pointer the record falls back to (0, 0).
  fake_->pointer.reset();
  cursor = CursorAtCapture(0, 0);
  EXPECT_EQ(cursor.X, 0);
  EXPECT_EQ(cursor.Y, 0);
}

}  // namespace
}  // namespace ravelo
