#pragma once
// Diagnostic trace with channel tags ("[COM]" link and protocol, "[MAN]" data
// management). Silent unless switched on by SetTraceFile or TELVANA_TRACE.
#include <string>

namespace tw {

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Opens (appending) the trace file; an empty path switches tracing off.
bool SetTraceFile(const std::string& path);
bool TraceEnabled();

}  // namespace tw
