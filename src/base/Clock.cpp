/*
 * Keeps a replaceable millisecond tick source: TickCount returns the test clock when one is set,
 * and otherwise steady_clock milliseconds cut to 32 bits, which wrap about every 49.7 days.
 */
#include "base/Clock.h"

#include <chrono>

namespace tw {
namespace {
std::function<uint32_t()>& ClockOverride() {
  static std::function<uint32_t()> f;
  return f;
}
}  // namespace

uint32_t RealTickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t TickCount() {
  auto& f = ClockOverride();
  return f ? f() : RealTickCount();
}

void SetClockForTesting(std::function<uint32_t()> clock) { ClockOverride() = std::move(clock); }

}  // namespace tw
