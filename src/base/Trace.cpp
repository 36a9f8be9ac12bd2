/*
 * Writes timestamped trace lines to a file or to stderr, with one mutex guarding a static state.
 * TELVANA_TRACE is read at most once, on first use. When SetTraceFile runs first, it marks the
 * state initialised, so the variable is then ignored. Each line starts with the real clock, which
 * test clocks do not affect, and is flushed straight away.
 */
#include "base/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/Clock.h"

namespace tw {
namespace {
struct TraceState {
  std::mutex mutex;
  FILE* file = nullptr;
  bool initialised = false;
};
TraceState& State() {
  static TraceState s;
  return s;
}
void InitFromEnvironment(TraceState& s) {
  if (s.initialised) return;
  s.initialised = true;
  const char* path = std::getenv("TELVANA_TRACE");
  // The value "-" means stderr; any other value is a file opened for appending.
  if (path && *path) s.file = (std::string(path) == "-") ? stderr : std::fopen(path, "a");
}
}  // namespace

bool SetTraceFile(const std::string& path) {
  TraceState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.initialised = true;
  // stderr is never closed; only a file this code opened is.
  if (s.file && s.file != stderr) std::fclose(s.file);
  s.file = nullptr;
  if (path.empty()) return true;
  s.file = (path == "-") ? stderr : std::fopen(path.c_str(), "a");
  return s.file != nullptr;
}

bool TraceEnabled() {
  TraceState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  InitFromEnvironment(s);
  return s.file != nullptr;
}

void Trace(const char* format, ...) {
  TraceState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  InitFromEnvironment(s);
  if (!s.file) return;
  std::fprintf(s.file, "%10u ", RealTickCount());
  va_list ap;
  va_start(ap, format);
  std::vfprintf(s.file, format, ap);
  va_end(ap);
  std::fputc('\n', s.file);
  std::fflush(s.file);
}

}  // namespace tw
