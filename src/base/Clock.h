#pragma once
// The millisecond clock that every time-out is measured against. It is a
// 32-bit counter that wraps, like the tick counter the protocol was built on;
// elapsed times are taken with unsigned subtraction so a wrap is corrected.
// Tests may replace the clock; fixed waits (Wait.h) are separate.
#include <cstdint>
#include <functional>

namespace tw {

uint32_t TickCount();
inline uint32_t TicksSince(uint32_t start) { return TickCount() - start; }

// Replaces the clock (nullptr restores the real one). Not thread-safe against
// concurrent readers: set it before the code under test runs.
void SetClockForTesting(std::function<uint32_t()> clock);
// The real monotonic clock in milliseconds, never replaced.
uint32_t RealTickCount();

}  // namespace tw
