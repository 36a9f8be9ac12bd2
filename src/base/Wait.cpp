/*
 * Scales fixed waits by a factor that is read once from TELVANA_WAIT_SCALE or set later, and keeps
 * a running total of the scaled milliseconds. A missing, unparsable or negative variable gives
 * 1.0.
 */
#include "base/Wait.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace tw {
namespace {
double ScaleFromEnvironment() {
  const char* s = std::getenv("TELVANA_WAIT_SCALE");
  if (!s || !*s) return 1.0;
  char* end = nullptr;
  double v = std::strtod(s, &end);
  if (end == s || v < 0) return 1.0;
  return v;
}
std::atomic<double>& Scale() {
  static std::atomic<double> scale{ScaleFromEnvironment()};
  return scale;
}
}  // namespace

double WaitScale() { return Scale().load(); }
// A negative scale is clamped to 0, which turns fixed waits off.
void SetWaitScale(double scale) { Scale().store(scale < 0 ? 0 : scale); }

void SleepMs(uint32_t ms) {
  if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::atomic<uint64_t>& Waited() {
  static std::atomic<uint64_t> total{0};
  return total;
}

uint64_t WaitedMs() { return Waited().load(); }

void WaitMs(uint32_t ms) {
  // For example, 200 ms at scale 0.25 adds 50 to the total and sleeps 50,000 µs. A scaled value
  // under 1 ms adds its truncated amount, 0, and does not sleep.
  double scaled = ms * WaitScale();
  Waited() += static_cast<uint64_t>(scaled);
  if (scaled >= 1.0) std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(scaled * 1000)));
}

}  // namespace tw
