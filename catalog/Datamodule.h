#pragma once

namespace ravelo {

// The catalog data module: created first at start, before any form, it resolves the user
// data folder and the settings that every form's constructor reads.
class TDC {
 public:
  TDC();
  ~TDC();
  TDC(const TDC&) = delete;
  TDC& operator=(const TDC&) = delete;
};

// The program-wide data module; null outside the run.
extern TDC* DC;

}  // namespace ravelo
