#include "platform/Termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>
#include <utility>

namespace ravelo::platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The signal handler only writes a byte into this pipe; the event loop reads it.
int wakeUp[2] = {-1, -1};
// Which of kSignals this program catches: not those it was started with ignored.
volatile sig_atomic_t caught[std::size(kSignals)] = {};
std::function<void()> callback;

void Signalled(int) {
  const int saved = errno;
  // Whichever signal comes next ends the program at once, also one stuck on its way out.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    if (caught[i]) ::sigaction(kSignals[i], &defaults, nullptr);
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(wakeUp[1], &byte, 1);
  errno = saved;
}

bool CatchSignals() {
  struct sigaction action {};
  action.sa_handler = Signalled;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction before {};
    if (::sigaction(kSignals[i], nullptr, &before) != 0) return false;
    if (before.sa_handler == SIG_IGN) continue;
    caught[i] = 1;
    if (::sigaction(kSignals[i], &action, nullptr) != 0) return false;
  }
  return true;
}

}  // namespace

bool OnTermination(std::function<void()> onTermination) {
  callback = std::move(onTermination);
  if (wakeUp[0] >= 0) return true;
  if (::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("termination signals are not caught");
    return false;
  }
  auto* notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char byte = 0;
    while (::read(wakeUp[0], &byte, 1) > 0) {
    }
    if (callback) callback();
  });
  if (!CatchSignals()) {
    std::perror("termination signals are not caught");
    return false;
  }
  return true;
}

bool QuitOnTermination() {
  return OnTermination([] { QCoreApplication::exit(0); });
}

}  // namespace ravelo::platform
