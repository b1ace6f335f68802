/*
 * Turns PDF objects into strings, runs command line tools and inflates zlib data for the tests.
 * RunTool carries the most state: it starts a child with one pipe for both output streams, reads
 * until the pipe ends, then collects the exit status, with a single deadline over both waits.
 * QpdfProblems builds on it and reduces the result to a string that is empty on success.
 */
#include "tests/output/PdfTestSupport.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ravelo::test {

std::string Written(TPdfObject& object) {
  TPdfMemoryOutput out;
  object.WriteTo(out);
  return out.Data();
}

std::string WrittenValue(TPdfObject& object) {
  TPdfMemoryOutput out;
  object.WriteValue(out);
  return out.Data();
}

// Started with posix_spawnp, not QProcess: Qt starts its child in this process's memory and
// runs it through ThreadSanitizer's interceptors before the exec, which leaves the calling
// thread's ThreadSanitizer state wrong, and the races it reports afterwards are false.
ToolResult RunTool(const std::string& program, const std::vector<std::string>& arguments, int ms) {
  ToolResult result;
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The pointers refer into the strings of argv, so argv must be complete before this loop and
  // outlive the spawn.
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  int out[2];
  // The close-on-exec flag is not passed on by dup2, so the child keeps just its stdout and stderr
  // copies of the write end.
  if (pipe2(out, O_CLOEXEC) != 0) {
    result.out = program + " did not start";
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process holds the write end, read never reports the end of the output and the loop
  // below would run into the deadline.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    result.out = program + " did not start";
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Clamped at 0 because poll takes a negative timeout as waiting without limit.
  const auto msLeft = [&deadline] {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
  };
  bool finished = true;
  char buffer[4096];
  for (;;) {
    pollfd output{out[0], POLLIN, 0};
    const int ready = poll(&output, 1, msLeft());
    if (ready == 0) {
      finished = false;
      break;
    }
    const ssize_t n = ready > 0 ? read(out[0], buffer, sizeof buffer) : -1;
    if (n > 0) result.out.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  close(out[0]);
  // The tool may go on after closing its output.
  int status = 0;
  finished = finished && WaitUntil(
                             [&] {
                               const pid_t ended = waitpid(pid, &status, WNOHANG);
                               return ended == pid || (ended < 0 && errno != EINTR);
                             },
                             msLeft());
  // A timeout while reading skips the wait above and also lands here. The blocking waitpid after
  // the kill reaps the child, so no zombie stays behind.
  if (!finished) {
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.out += "\n" + program + " did not finish within " + std::to_string(ms) + " ms";
    return result;
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string QpdfProblems(const std::string& path) {
  const ToolResult r = RunTool("qpdf", {"--check", path});
  return r.exitCode == 0 ? std::string() : r.out.empty() ? "qpdf failed" : r.out;
}

std::string Inflate(const std::string& data) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw std::runtime_error("inflateInit");
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buf[65536];
  int rc = Z_OK;
  // A stream of 150000 bytes comes out as 65536, 65536 and 18928. Input that ends too early makes
  // inflate return Z_BUF_ERROR, which leaves the loop and throws below.
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.append(buf, sizeof buf - zs.avail_out);
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("inflate failed");
  return out;
}

}  // namespace ravelo::test
