#pragma once

#include <QAbstractEventDispatcher>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/Ravelomain.h"
#include "catalog/Datamodule.h"
#include "catalog/Percorsi.h"
#include "tests/support/WaitUntil.h"

extern char** environ;

// The catalog's work killed with SIGKILL in a process of its own, and the program's next start.
namespace ravelo::test {

// Runs args (the program first), reads its standard output until a line that is one of lines
// (or kWaitMs without a word), then kills it with SIGKILL and waits for it; what it said.
inline std::string RunAndKillOnceSaid(std::vector<std::string> args, const std::vector<std::string>& lines) {
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return {};
  }
  std::string said;
  const auto ended = [&] {
    for (const std::string& line : lines)
      if (("\n" + said).find("\n" + line + "\n") != std::string::npos) return true;
    return false;
  };
  pollfd wait{out[0], POLLIN, 0};
  while (!ended() && ::poll(&wait, 1, kWaitMs) == 1) {
    char buffer[256];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    said.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return said;
}

// The program's next start, as far as the catalog goes, into window: the leftovers of
// interrupted writes removed, the catalog read (its journal replayed, the repair made), the
// window shown with its strip.
inline void StartAgain(std::unique_ptr<TFormRaveloMain>& window, int height) {
  window.reset();
  FormRaveloMain = nullptr;
  RemoveInterruptedWrites();
  DC->TblScreens->ResetStructure();
  DC->TblExtra->ResetStructure();
  DC->StartLoadingCatalog([dispatcher = QAbstractEventDispatcher::instance()] { dispatcher->wakeUp(); });
  window = std::make_unique<TFormRaveloMain>();
  FormRaveloMain = window.get();
  window->resize(900, height);
  window->ShowCatalogOnceRead();
}

}  // namespace ravelo::test
