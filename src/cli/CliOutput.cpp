/*
 * Writes text as UTF-8 and flushes at once, so stdout and stderr output appear in the order
 * written.
 */
#include "CliOutput.h"

#include <cstdio>

namespace tw::cli {

void Out(const QString& text) {
  QByteArray b = text.toUtf8();
  std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
  std::fflush(stdout);
}

void Err(const QString& text) {
  QByteArray b = text.toUtf8();
  std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
  std::fflush(stderr);
}

}  // namespace tw::cli
