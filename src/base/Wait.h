#pragma once
// Fixed waits ("wait 200 ms" between commands). They all go through WaitMs so
// that tests may shrink them: the scale comes from TELVANA_WAIT_SCALE (a
// decimal factor, 0 turns fixed waits off) or SetWaitScale. Time-outs are not
// waits: they are measured on the clock and never scaled.
#include <cstdint>

namespace tw {

void WaitMs(uint32_t ms);
double WaitScale();
void SetWaitScale(double scale);
// Sleeps for real, unscaled (polling intervals).
void SleepMs(uint32_t ms);
// The fixed waits so far, in milliseconds as waited (after scaling).
uint64_t WaitedMs();

}  // namespace tw
