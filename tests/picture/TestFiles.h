#pragma once
// Helpers of the picture tests: a scratch folder, small fixtures built in
// memory, and ImageMagick as the independent decoder.
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/Picture.h"
#include "picture/PictureModel.h"

namespace tw::picture::testing {

class Scratch {
 public:
  Scratch();
  std::string Path(const std::string& name) const;

 private:
  QTemporaryDir m_dir;
};

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& path);

// True when ImageMagick's convert can be run.
bool HaveConvert();
// Runs convert with the arguments; false when it fails.
bool Convert(const std::vector<std::string>& args);
// convert FILE -depth 8 rgb:- (rows top-down).
std::vector<uint8_t> ConvertToRgb(const std::string& file);
// The working picture as RGB rows top-down.
std::vector<uint8_t> PictureRgb(const Picture& pic);

// Fills the first frames of an animation with a pattern already reduced to
// the animation's depth (so a save and load gives it back unchanged).
void FillPattern(Animation& anim, int frames, unsigned seed);
bool SameFrames(const Animation& a, const Animation& b);

// Runs a program and returns its exit status; output collects stdout.
int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string* output = nullptr,
        std::string* errors = nullptr);

}  // namespace tw::picture::testing
