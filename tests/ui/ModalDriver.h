#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <source_location>
#include <string>

namespace ravelo::test {

// How long a test waits for the dialog it drives: long enough for a busy machine and the
// sanitizer build, short of CTest's time-out.
inline constexpr int kModalWaitMs = 120000;

// One action waiting for a modal dialog.
class ModalWatch {
 public:
  ModalWatch(std::function<void(QWidget*)> action, QWidget* below, int ms, std::source_location where)
      : action_(std::move(action)),
        below_(below),
        where_(std::string(where.file_name()) + ":" + std::to_string(where.line())),
        ms_(ms),
        deadline_(ms) {}

  bool Shown() const { return shown_; }
  bool Failed() const { return failed_; }
  bool Waiting() const { return !shown_ && !failed_; }
  bool Late() const { return deadline_.hasExpired(); }
  // Whether modal is the dialog to act on, not the window it opens over.
  bool Wants(const QWidget* modal) const { return modal != below_.data(); }

  void Act(QWidget* modal) {
    shown_ = true;
    action_(modal);
  }

  void Fail(const std::string& why) {
    failed_ = true;
    ADD_FAILURE() << "WhenModal at " << where_ << ": " << why;
  }

  void FailLate() { Fail("no modal dialog appeared within " + std::to_string(ms_) + " ms"); }

 private:
  std::function<void(QWidget*)> action_;
  QPointer<QWidget> below_;
  std::string where_;
  int ms_;
  QDeadlineTimer deadline_;
  bool shown_ = false;
  bool failed_ = false;
};

namespace detail {

// The actions still waiting, oldest first: one dialog goes to one action, the oldest.
inline std::deque<std::shared_ptr<ModalWatch>>& Watches() {
  static std::deque<std::shared_ptr<ModalWatch>> watches;
  return watches;
}

inline void Poll(QTimer* poller) {
  auto& watches = Watches();
  while (!watches.empty() && !watches.front()->Waiting()) watches.pop_front();
  if (watches.empty()) {
    poller->stop();
    return;
  }
  const std::shared_ptr<ModalWatch> oldest = watches.front();  // the action may add watches
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal->isVisible() && oldest->Wants(modal))
    oldest->Act(modal);
  else if (oldest->Late())
    oldest->FailLate();
}

inline QTimer& Poller() {
  static QPointer<QTimer> poller;
  if (!poller) {
    poller = new QTimer(QApplication::instance());
    poller->setInterval(5);
    QObject::connect(poller, &QTimer::timeout, [] { Poll(poller); });
  }
  return *poller;
}

}  // namespace detail

// Fails the running test for every action whose dialog never opened, and forgets them all, so
// that nothing keeps polling into the next test.
inline void FailUnshownModals() {
  for (const auto& watch : detail::Watches())
    if (watch->Waiting()) watch->Fail("no modal dialog appeared before the test ended");
  detail::Watches().clear();
}

namespace detail {

class ModalListener : public ::testing::EmptyTestEventListener {
  // Runs before the result printer's, so that the failure is counted and printed with the test.
  void OnTestEnd(const ::testing::TestInfo&) override { FailUnshownModals(); }
};

inline void ListenOnce() {
  static const bool listening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ModalListener);
    return true;
  }();
  (void)listening;
}

}  // namespace detail

namespace detail {

inline std::shared_ptr<const ModalWatch> Watch(std::function<void(QWidget*)> action, QWidget* below, int ms,
                                              std::source_location where) {
  ListenOnce();
  auto watch = std::make_shared<ModalWatch>(std::move(action), below, ms, where);
  Watches().push_back(watch);
  Poller().start();
  return watch;
}

}  // namespace detail

// Runs action on the next modal dialog that opens (the action then closes it), so that a function
// that shows a dialog modally can be driven from the test. The test fails, naming this call, when
// no modal dialog opened within ms or before the test ended.
inline std::shared_ptr<const ModalWatch> WhenModal(
    std::function<void(QWidget*)> action, int ms = kModalWaitMs,
    std::source_location where = std::source_location::current()) {
  return detail::Watch(std::move(action), nullptr, ms, where);
}

// The same for a dialog that opens over a modal window already shown.
inline std::shared_ptr<const ModalWatch> WhenModalAbove(
    QWidget* below, std::function<void(QWidget*)> action, int ms = kModalWaitMs,
    std::source_location where = std::source_location::current()) {
  return detail::Watch(std::move(action), below, ms, where);
}

template <typename T>
T* Child(QWidget* form, const char* name) {
  return form->findChild<T*>(QString::fromLatin1(name));
}

}  // namespace ravelo::test
