#pragma once
// File access shared by the picture readers and writers.
#include <cstdint>
#include <string>
#include <vector>

namespace tw::picture {

// Reads a file of at most maxBytes; kPicOk or kPicOpenFailed.
int ReadPictureFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes);
// Saves through a temporary file renamed over path; kPicOk, kPicCreateFailed
// (the folder cannot take the file) or kPicWriteFailed.
int SavePictureFile(const std::string& path, const std::vector<uint8_t>& bytes);

inline void SetMessage(std::string* message, const std::string& text) {
  if (message) *message = text;
}

}  // namespace tw::picture
