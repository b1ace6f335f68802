/*
 * Starts a private dbus-daemon through StartOwnServer, puts the address it prints into the
 * environment, and sends it one dbus-send call. Both public starters set the settings variables
 * before the daemon is forked, because it and the services it starts inherit the environment of
 * that moment.
 */
#include "tests/support/OwnSessionBus.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "tests/support/OwnServer.h"

extern char** environ;

namespace ravelo::test {

bool SetAccessibilitySwitch(const char* name, bool on) {
  const std::string property = std::string("string:") + name;
  // With --print-reply dbus-send waits for the answer, so an error reply shows in its exit status.
  const char* const argv[] = {"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                              "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", property.c_str(),
                              on ? "variant:boolean:true" : "variant:boolean:false", nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int failed = ::posix_spawnp(&child, argv[0], &quiet, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (failed) return false;
  int status = 0;
  // Retried after a signal: leaving the loop early would keep status at 0, which reads as a
  // successful exit.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

bool StartBus() {
  // Descriptor 3 is the one StartOwnServer reads; --nofork keeps the daemon in the child that is
  // ended with this process.
  const char* const argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=3", nullptr};
  const std::string address = StartOwnServer(argv);
  if (address.empty()) return false;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  // The first call starts the accessibility bus.
  return SetAccessibilitySwitch("IsEnabled", false);
}

}  // namespace

bool StartOwnSessionBus() {
  // The accessibility bus keeps its switches in the user's settings: kept in memory, those of
  // the tests leave the user's alone.
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  return StartBus();
}

bool StartOwnSessionBusWithSettingsIn(const std::string& configFolder) {
  ::setenv("GSETTINGS_BACKEND", "dconf", 1);
  ::setenv("XDG_CONFIG_HOME", configFolder.c_str(), 1);
  return StartBus();
}

}  // namespace ravelo::test
