#pragma once

#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

namespace ravelo::platform {

// Waits for the children handed to it on one thread of its own, so that none lingers as a
// zombie. Destroying it ends that thread without waiting for the children: one still running
// then stays until this process has gone, when init takes it over.
class ChildReaper {
 public:
  ChildReaper();
  ~ChildReaper();
  ChildReaper(const ChildReaper&) = delete;
  ChildReaper& operator=(const ChildReaper&) = delete;

  // Any thread. pid must be a child of this process that nobody else waits for.
  void Adopt(pid_t pid);
  // The children adopted and not yet reaped.
  std::size_t Waiting() const;

  // The program's reaper, made at the first start of a program and ended at exit.
  static ChildReaper& Shared();

 private:
  struct Child {
    pid_t pid;
    int pidfd;  // -1 when none could be opened: then the child is looked at every 100 ms
  };
  void Run();
  // Ends the reaper thread's wait.
  void Wake();
  // Reaps the children that have ended; the lock is held.
  void ReapEnded();

  mutable std::mutex mutex_;
  std::vector<Child> children_;
  bool stopping_ = false;
  int wake_ = -1;  // an eventfd: a new child, or the end
  std::thread thread_;
};

// Starts a program with its argument list (argv[0] names it; a bare name is looked up in
// PATH), never through a shell, and without waiting. The child is reaped by
// ChildReaper::Shared(), so it never lingers as a zombie. Returns the process id, or 0 with the
// errno in error.
pid_t StartProcess(const std::vector<std::string>& argv, int& error);

}  // namespace ravelo::platform
