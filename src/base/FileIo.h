#pragma once
// Whole-file reads and crash-safe saves. A save writes a temporary file in the
// same folder and renames it over the old one, so a crash or a full disk never
// leaves a torn or empty file where the user's data was.
#include <cstdint>
#include <string>
#include <vector>

namespace tw {

// Reads the whole file. Returns false when it cannot be opened or read, or is
// larger than maxBytes.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes = size_t(1) << 30);
// Writes the bytes to a temporary file beside path and renames it over path.
bool SaveFileAtomically(const std::string& path, const void* data, size_t size);
inline bool SaveFileAtomically(const std::string& path, const std::vector<uint8_t>& data) {
  return SaveFileAtomically(path, data.data(), data.size());
}
bool FileExists(const std::string& path);

}  // namespace tw

namespace tw {
// Creates the folder that will hold path, when missing.
bool MakeParentFolder(const std::string& path);
}  // namespace tw
