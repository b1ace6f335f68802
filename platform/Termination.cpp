#include "platform/Termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace ravelo::platform {
namespace {

// The signal handler only writes a byte into this pipe; the event loop reads it.
int wakeUp[2] = {-1, -1};

void Signalled(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(wakeUp[1], &byte, 1);
}

}  // namespace

bool QuitOnTermination() {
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
    QCoreApplication::exit(0);
  });
  struct sigaction action {};
  action.sa_handler = Signalled;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  if (::sigaction(SIGTERM, &action, nullptr) != 0 || ::sigaction(SIGINT, &action, nullptr) != 0) {
    std::perror("termination signals are not caught");
    return false;
  }
  return true;
}

}  // namespace ravelo::platform
