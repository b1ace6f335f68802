/*
 * Starts programs and reaps them on a background thread. StartProcess spawns the child and hands
 * its pid to the shared ChildReaper, whose thread sleeps in poll on an eventfd and the children's
 * pidfds and sweeps the list after each wake. The mutex guards the list and the stop flag; the
 * eventfd tells the thread that one of them has changed.
 */
#include "platform/Process.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace ravelo::platform {
namespace {

// The C library's declaration lacks C linkage in some versions: the system call itself.
int OpenPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

ChildReaper::ChildReaper() {
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  // When the thread cannot be started the constructor throws and the destructor never runs, so the
  // eventfd is closed here.
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (...) {
    ::close(wake_);
    throw;
  }
}

ChildReaper::~ChildReaper() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  Wake();
  thread_.join();
  for (const Child& child : children_)
    if (child.pidfd >= 0) ::close(child.pidfd);
  ::close(wake_);
}

void ChildReaper::Adopt(pid_t pid) {
  {
    std::lock_guard lock(mutex_);
    // Until it is reaped, even an ended child keeps its pid, so the pidfd cannot refer to another
    // process.
    children_.push_back({pid, OpenPidfd(pid)});
  }
  Wake();
}

void ChildReaper::Wake() {
  const std::uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
}

std::size_t ChildReaper::Waiting() const {
  std::lock_guard lock(mutex_);
  return children_.size();
}

void ChildReaper::ReapEnded() {
  std::erase_if(children_, [](const Child& child) {
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(child.pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    // Anything but 0 drops the child: its pid once reaped, or an error such as ECHILD, which would
    // otherwise keep the entry forever.
    if (reaped == 0) return false;  // still running
    if (child.pidfd >= 0) ::close(child.pidfd);
    return true;
  });
}

void ChildReaper::Run() {
  std::vector<pollfd> watched;
  for (;;) {
    bool unwatched = false;
    watched.assign(1, {wake_, POLLIN, 0});
    {
      std::lock_guard lock(mutex_);
      ReapEnded();
      if (stopping_) return;
      for (const Child& child : children_) {
        if (child.pidfd >= 0)
          watched.push_back({child.pidfd, POLLIN, 0});
        else
          unwatched = true;
      }
    }
    // A pidfd turns readable when its process ends.
    if (::poll(watched.data(), watched.size(), unwatched ? 100 : -1) > 0 && (watched[0].revents & POLLIN)) {
      // Reading sets the counter back to 0; otherwise poll would return at once in every round.
      std::uint64_t count;
      (void)!::read(wake_, &count, sizeof count);
    }
  }
}

ChildReaper& ChildReaper::Shared() {
  static ChildReaper reaper;
  return reaper;
}

pid_t StartProcess(const std::vector<std::string>& argv, int& error) {
  error = 0;
  if (argv.empty() || argv[0].empty()) {
    error = ENOENT;
    return 0;
  }
  // Fetched before the spawn, so that a failure to make the reaper cannot leave a child that
  // nobody waits for.
  ChildReaper* reaper = nullptr;
  try {
    reaper = &ChildReaper::Shared();
  } catch (const std::system_error& e) {
    error = e.code().value();
    return 0;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // A new process group, so that a terminal's Ctrl+C meant for us does not reach the child.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  // posix_spawnp returns the error number itself and need not set errno.
  if (rc != 0) {
    error = rc;
    return 0;
  }
  reaper->Adopt(pid);
  return pid;
}

}  // namespace ravelo::platform
