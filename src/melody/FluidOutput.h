#pragma once
// The MIDI output of the players and the renderer: a FluidSynth synthesizer
// with a General MIDI sound font, sounding through FluidSynth's audio driver
// (PulseAudio or ALSA, as it finds them) or writing a WAV file.
#include <string>

#include "melody/Timeline.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

namespace tw::melody {

// The sound font: $TELVANA_SOUNDFONT when set, else the first of
// default-GM.sf2, TimGM6mb.sf2 and FluidR3_GM.sf2 in /usr/share/sounds/sf2
// that exists. Empty when there is none.
std::string FindSoundFont();

class CFluidOutput {
 public:
  CFluidOutput();
  ~CFluidOutput();
  CFluidOutput(const CFluidOutput&) = delete;
  CFluidOutput& operator=(const CFluidOutput&) = delete;

  // Creates the synthesizer with the sound font. wavPath, when given, sets
  // up FluidSynth's file renderer to write a 16-bit WAV file there.
  bool Create(const std::string& wavPath = {});
  // Opens the audio device: $TELVANA_AUDIO_DRIVER when set, else PulseAudio,
  // then ALSA. False when no device answers.
  bool OpenAudio();
  void Send(const TimedEvent& event);
  // Note off for every sounding note and controller 123 on all 16 channels.
  void AllNotesOff();

  fluid_settings_t* Settings() const { return m_settings; }
  fluid_synth_t* Synth() const { return m_synth; }
  int SampleRate() const;

 private:
  fluid_settings_t* m_settings = nullptr;
  fluid_synth_t* m_synth = nullptr;
  fluid_audio_driver_t* m_driver = nullptr;
};

}  // namespace tw::melody
