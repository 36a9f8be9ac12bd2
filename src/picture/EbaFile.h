#pragma once
// The animation file .eba (read and write), the older .an1 animation (read
// and converted into an .eba animation) and one-frame previews of an .eba.
// Every reader checks the file's length against what its header claims before
// it decodes anything, and fails with a result code and a message; a failed
// read leaves the animation as it was.
#include <cstdint>
#include <string>
#include <vector>

#include "picture/PictureModel.h"

namespace tw::picture {

// Largest handset picture file the readers accept.
inline constexpr size_t kMaxHandsetFileBytes = size_t(64) << 20;

int LoadEba(const std::string& path, Animation& anim, std::string* message = nullptr);
int LoadEbaFromBytes(const uint8_t* data, size_t size, Animation& anim, std::string* message = nullptr);

// Writes the frame store; 0, kPicCreateFailed or kPicWriteFailed
// (kPicBadArgument when the geometry is outside what .eba readers accept).
// Fills the store's header and timing block and clears the modified flag.
int SaveEba(const std::string& path, Animation& anim);
// The bytes SaveEba writes.
int BuildEba(Animation& anim, std::vector<uint8_t>& out);

// Converts an .an1 file into the animation as if an .eba had been loaded and
// names it after the file with the extension .eba. Frames beyond the store's
// 50 are left out; *dropped tells how many.
int ImportAn1(const std::string& path, Animation& anim, std::string* message = nullptr, int* dropped = nullptr);
int ImportAn1FromBytes(const uint8_t* data, size_t size, Animation& anim, std::string* message = nullptr,
                       int* dropped = nullptr);
// "x.an1" (any case) gives "x.eba"; another name gets ".eba" appended.
std::string An1ToEbaName(const std::string& path);

// One frame of an .eba decoded for a preview.
int ReadEbaFrame(const std::string& path, int index, RgbImage& out, std::string* message = nullptr);
int ReadEbaFrameFromBytes(const uint8_t* data, size_t size, int index, RgbImage& out,
                          std::string* message = nullptr);

}  // namespace tw::picture
