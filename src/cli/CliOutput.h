#pragma once
// Printing helpers of the command-line tool: everything goes out as UTF-8.
#include <QString>
#include <string>

namespace tw::cli {

void Out(const QString& text);  // stdout, no newline added
void Err(const QString& text);  // stderr, no newline added
inline void OutLine(const QString& text) { Out(text + QLatin1Char('\n')); }
inline void ErrLine(const QString& text) { Err(text + QLatin1Char('\n')); }
// A UTF-8 std::string as QString.
inline QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace tw::cli
