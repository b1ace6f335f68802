#include "platform/TerminalScreen.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace ravelo::platform {
namespace {

struct ProcessState {
  long long pid = 0;
  long long parent = 0;
  long long group = 0;
  long long session = 0;
  unsigned long terminal = 0;  // the controlling terminal's device number, 0 for none
  long long foregroundGroup = 0;
};

// From /proc/<pid>/stat: the fields after the command's name, which may hold spaces and
// parentheses itself and so ends at the last parenthesis.
std::optional<ProcessState> ReadState(const QString& pid) {
  QFile file("/proc/" + pid + "/stat");
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const std::string line = file.readAll().toStdString();
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  ProcessState state{.pid = pid.toLongLong()};
  if (std::sscanf(line.c_str() + close + 1, " %*c %lld %lld %lld %lu %lld", &state.parent, &state.group,
                  &state.session, &state.terminal, &state.foregroundGroup) != 5)
    return std::nullopt;
  return state;
}

std::vector<ProcessState> AllProcesses() {
  std::vector<ProcessState> all;
  const QStringList names = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    bool number = false;
    name.toLongLong(&number);
    if (!number) continue;
    if (auto state = ReadState(name)) all.push_back(*state);
  }
  return all;
}

// A terminal whose line discipline neither gathers lines nor echoes hands every key to the
// program, which draws what the keys do.
bool ReadsKeysOneByOne(unsigned long terminal) {
  const unsigned major = gnu_dev_major(terminal), minor = gnu_dev_minor(terminal);
  // Pseudo-terminals, which every terminal window draws, have the majors 136 to 143.
  if (major < 136 || major > 143) return false;
  const std::string path = "/dev/pts/" + std::to_string((major - 136) * 256 + minor);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  termios modes{};
  const bool read = ::tcgetattr(fd, &modes) == 0;
  ::close(fd);
  return read && !(modes.c_lflag & ICANON) && !(modes.c_lflag & ECHO);
}

}  // namespace

bool TerminalShowsAProgramsOwnScreen(std::int64_t emulator) {
  if (emulator <= 0) return false;
  const std::vector<ProcessState> all = AllProcesses();
  for (const ProcessState& first : all) {
    if (first.parent != emulator || first.session != first.pid || !first.terminal || first.foregroundGroup <= 0)
      continue;
    // A shell waiting at its prompt reads keys one by one too; it is the terminal's first program.
    const bool another = std::any_of(all.begin(), all.end(), [&](const ProcessState& p) {
      return p.group == first.foregroundGroup && p.pid != first.pid && p.terminal == first.terminal;
    });
    if (another && ReadsKeysOneByOne(first.terminal)) return true;
  }
  return false;
}

}  // namespace ravelo::platform
