#pragma once
// Rendering what a playback would sound like into a WAV file, without a sound
// card: the MIDI path through FluidSynth's file renderer, the tone path
// through the square-wave generator.
#include <string>
#include <vector>

#include "base/Ui.h"
#include "melody/PlayList.h"
#include "melody/Score.h"
#include "melody/Timeline.h"

namespace tw::melody {

// Time rendered after the last note so its release is heard.
inline constexpr uint32_t kRenderTailMs = 500;

// Renders the events (lead-in, duration and tail) at 44100 Hz, stereo.
bool RenderTimelineToWav(const Timeline& timeline, const std::string& wavPath);
// Renders a play list on the tone path, mono 44100 Hz, from time 0.
bool RenderToneToWav(const std::vector<PlayEntry>& list, const std::string& wavPath);

// The play list of a score's first track, as its NVM1 file would give it.
std::vector<PlayEntry> ScorePlayList(const Score& score, IUserInterface* ui);

// Renders a melody file: an NVM1 melody (".nvm1") as a handset melody, any
// other melody file as a score. tone selects the tone path. Messages go to ui.
bool RenderMelodyFile(const std::string& path, const std::string& wavPath, bool tone, IUserInterface& ui);

}  // namespace tw::melody
