#pragma once

#include <string>
#include <vector>

#include "ui/Support/Supportmsg.h"

namespace ravelo::test {

// Takes the message boxes shown while it lives and answers them with answer.
class BoxRecorder {
 public:
  struct Box {
    std::string text, caption;
    int flags;
  };

  explicit BoxRecorder(int answer = kIdOk) {
    SetMessageBoxHook([this, answer](QWidget*, const std::string& text, const std::string& caption, int flags) {
      boxes.push_back({text, caption, flags});
      return answer;
    });
  }
  ~BoxRecorder() { SetMessageBoxHook(nullptr); }
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  std::vector<Box> boxes;
};

}  // namespace ravelo::test
