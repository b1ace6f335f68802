#include "foundation/Random.h"

namespace ravelo {

RandomSource& RandomSource::ForThisThread() {
  thread_local RandomSource source;
  return source;
}

std::int32_t RandomSource::Next() { return static_cast<std::int32_t>(engine_() & 0x7FFFFFFFu); }

std::int32_t RandomSource::Below(std::int32_t n) {
  if (n <= 0) return 0;
  return Next() % n;
}

}  // namespace ravelo
