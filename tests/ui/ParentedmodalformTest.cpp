/*
 * Checks the life of a modal form: when it counts as the active one, how it comes back after being
 * minimized, that it frees itself once closed, and what a throwing constructor leads to. The forms
 * are made with new and not deleted here, because closing them does that; a QPointer turning null
 * is the proof. A dialog that runs its own event loop is driven by a callback given to WhenModal
 * beforehand, since the showing call returns only when the dialog has closed.
 */
#include "ui/Parentedmodalform.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QPointer>
#include <stdexcept>

#include "tests/support/EventPump.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/ModalDriver.h"

namespace ravelo {
namespace {

// Throws while it is being constructed, so there is no object to return or free and CreateForm has
// only the exception to work with.
class TFormFailing : public TModalForm {
  Q_OBJECT

 public:
  TFormFailing() { throw std::runtime_error("no resources"); }
};

class TFormProbe : public TModalForm {
  Q_OBJECT

 public:
  int Run(int& seen) {
    // The result arrives twice, through the callback and as the return value; seen is held by
    // reference and must outlive the modal loop.
    return ShowModalThen([&seen](int result) { seen = result; });
  }
};

TEST(ModalForm, OnlyAVisibleDialogInUseIsActive) {
  // Visible, but neither modal nor a TModalForm, so the search has to pass over it.
  QDialog plain;
  plain.show();
  EXPECT_EQ(FindActiveModalForm(), nullptr);

  auto* outer = new TModalForm;
  EXPECT_FALSE(outer->MinModalActivateApp());  // not shown yet
  outer->setWindowModality(Qt::ApplicationModal);
  outer->show();
  EXPECT_EQ(FindActiveModalForm(), outer);
  EXPECT_TRUE(outer->MinModalActivateApp());

  auto* inner = new TModalForm(outer);
  inner->setWindowModality(Qt::ApplicationModal);
  inner->show();
  EXPECT_FALSE(outer->MinModalActivateApp());  // blocked by the inner dialog
  EXPECT_TRUE(inner->MinModalActivateApp());
  EXPECT_EQ(FindActiveModalForm(), inner);

  QPointer<TModalForm> gone = inner;
  inner->close();
  // Closing only posts the deletion; with no event loop running here, the posted events are sent
  // by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull());  // freed when closed
  outer->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(FindActiveModalForm(), nullptr);
}

TEST(ModalForm, RestoringTheApplicationRestoresTheDialog) {
  QWidget main;
  main.show();
  auto* dialog = new TModalForm;
  dialog->show();
  dialog->setWindowState(Qt::WindowMinimized);
  main.setWindowState(Qt::WindowMinimized);
  main.setWindowState(Qt::WindowNoState);
  EXPECT_FALSE(dialog->windowState() & Qt::WindowMinimized);
  dialog->close();
}

TEST(ModalForm, ShownModallyItIsFreedAfterwards) {
  auto* probe = new TFormProbe;
  QPointer<TModalForm> dialog = probe;
  test::WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->done(5); });
  int seen = 0;
  EXPECT_EQ(probe->Run(seen), 5);
  EXPECT_EQ(seen, 5);
  EXPECT_TRUE(dialog.isNull());
}

// A test that drives a dialog which never opens fails, naming the call that waited for it, both
// when the wait runs out and when the test ends first.
TEST(ModalDriver, ADialogThatNeverOpensFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        const auto watch = test::WhenModal([](QWidget*) {}, 50);
        test::PumpUntil([&] { return watch->Failed(); });
      },
      "ParentedmodalformTest.cpp:");
  EXPECT_NONFATAL_FAILURE(
      {
        const auto watch = test::WhenModal([](QWidget*) {}, 50);
        test::PumpUntil([&] { return watch->Failed(); });
      },
      "no modal dialog appeared within 50 ms");
  // With no time given the wait is still open when FailUnshownModals ends it, hence the other
  // message.
  EXPECT_NONFATAL_FAILURE(
      {
        test::WhenModal([](QWidget*) {});
        test::FailUnshownModals();
      },
      "no modal dialog appeared before the test ended");
}

TEST(ModalForm, CreationErrorIsReportedAndGivesNull) {
  test::BoxRecorder boxes;
  EXPECT_EQ(CreateForm<TFormFailing>(), nullptr);
  // Stops the test here if no box was recorded, before the first one is indexed.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Errore nella creazione della finestra.");
  EXPECT_EQ(boxes.boxes[0].flags, kMbError);
}

}  // namespace
}  // namespace ravelo

#include "ParentedmodalformTest.moc"
