#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ravelo::test {

// Root passes every file permission through two capabilities. While this lives the calling
// thread, and every thread it starts, has them no more and meets file permissions as any other
// user does; they come back when it dies. Nothing changes for a user who never had them.
class BoundByFilePermissions {
 public:
  BoundByFilePermissions() {
    held_ = ::syscall(SYS_capget, &header_, saved_) == 0;
    if (!held_) return;
    __user_cap_data_struct bound[2] = {saved_[0], saved_[1]};
    bound[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    held_ = ::syscall(SYS_capset, &header_, bound) == 0;
  }
  ~BoundByFilePermissions() {
    if (held_) ::syscall(SYS_capset, &header_, saved_);
  }
  BoundByFilePermissions(const BoundByFilePermissions&) = delete;
  BoundByFilePermissions& operator=(const BoundByFilePermissions&) = delete;

  // Whether the permissions bind now (false when the capabilities could not be put aside).
  bool Binding() const { return held_ || ::geteuid() != 0; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool held_ = false;
};

// The user id of a user other than the one running the tests: nobody.
constexpr uid_t kAnotherUser = 65534;

}  // namespace ravelo::test
