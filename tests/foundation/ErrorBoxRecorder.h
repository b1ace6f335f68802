#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "foundation/Support/Supportmsg.h"

namespace ravelo::test {

// Takes the error boxes that the units below the dialogs show while it lives, on any thread.
// For test programs without the dialogs: when the last one ends, the boxes go to standard error
// again (tests/ui/BoxRecorder.h takes the dialogs' boxes).
class ErrorBoxRecorder {
 public:
  struct Box {
    std::string text, caption;
  };

  ErrorBoxRecorder() : outer_(Current()) {
    Current() = this;
    SetErrorBoxFunction(&Record);
  }
  ~ErrorBoxRecorder() {
    Current() = outer_;
    if (!outer_) SetErrorBoxFunction(nullptr);
  }
  ErrorBoxRecorder(const ErrorBoxRecorder&) = delete;
  ErrorBoxRecorder& operator=(const ErrorBoxRecorder&) = delete;

  std::vector<Box> boxes;

 private:
  static ErrorBoxRecorder*& Current() {
    static ErrorBoxRecorder* current = nullptr;
    return current;
  }
  static void Record(const std::string& text, const std::string& caption) {
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    Current()->boxes.push_back({text, caption});
  }

  ErrorBoxRecorder* outer_;
};

}  // namespace ravelo::test
