#include "platform/SessionBus.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "tests/support/TempDir.h"

namespace ravelo::platform {
namespace {

// A session's own bus is used as it is; without one, the address that starts none.
TEST(SessionBus, OnlyASessionWithoutABusGetsTheAddressThatStartsNone) {
  test::TempDir withBus, withFile, empty;
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  std::strncpy(where.sun_path, (withBus.Path() + "bus").c_str(), sizeof where.sun_path - 1);
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&where), sizeof where), 0);
  withFile.Write("bus", "no socket");

  const struct {
    const char* address;
    const char* runtimeFolder;
    std::string expected;
  } cases[] = {
      {"unix:path=/run/user/1000/bus", nullptr, ""},
      {"", nullptr, "disabled:"},  // set but empty: the library would start a bus of its own
      {"", withBus.Path().c_str(), ""},
      {nullptr, withBus.Path().c_str(), ""},
      {nullptr, withFile.Path().c_str(), "disabled:"},
      {nullptr, empty.Path().c_str(), "disabled:"},
      {nullptr, "/nonexistent", "disabled:"},
      {nullptr, nullptr, "disabled:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address ? c.address : "(no address)") + ", " +
                 (c.runtimeFolder ? c.runtimeFolder : "(no runtime folder)"));
    EXPECT_EQ(AddressWithoutASessionBus(c.address, c.runtimeFolder), c.expected);
  }
  ::close(listening);
}

}  // namespace
}  // namespace ravelo::platform
