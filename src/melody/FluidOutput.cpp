/*
 * Wraps a FluidSynth synthesizer for MIDI playback or WAV rendering. The constructor routes
 * FluidSynth and ALSA logging to the trace once per process. Create builds the settings and
 * synthesizer and loads the sound font, and OpenAudio can then attach a live audio driver. Send
 * and AllNotesOff play into the synthesizer; they and OpenAudio do nothing until Create has made
 * it.
 */
#include "melody/FluidOutput.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/FileIo.h"
#include "base/Trace.h"

namespace tw::melody {

namespace {

// FluidSynth's own messages go to the trace, not to the terminal.
void LogToTrace(int level, const char* message, void*) { Trace("[MAN] fluidsynth %d: %s\n", level, message); }

// So do the ALSA library's, which it prints when there is no sound card.
void AlsaToTrace(const char* file, int line, const char* function, int err, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  // vsnprintf truncates longer messages to 511 characters.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Trace("[MAN] alsa %s:%d %s (%d): %s\n", file, line, function, err, text);
}

void RouteLogs() {
  static std::once_flag once;
  // call_once installs the handlers a single time however many outputs are built, also across
  // threads.
  std::call_once(once, [] {
    snd_lib_error_set_handler(AlsaToTrace);
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, LogToTrace, nullptr);
  });
}

}  // namespace

std::string FindSoundFont() {
  // A set variable is final: if its file is missing the result is empty, with no fallback to the
  // standard paths.
  if (const char* env = std::getenv("TELVANA_SOUNDFONT"); env && *env) return FileExists(env) ? env : std::string();
  for (const char* name : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                           "/usr/share/sounds/sf2/FluidR3_GM.sf2"})
    if (FileExists(name)) return name;
  return {};
}

CFluidOutput::CFluidOutput() { RouteLogs(); }

CFluidOutput::~CFluidOutput() {
  // Freed in reverse order of creation: the driver reads the synth, and the synth was built from
  // the settings.
  if (m_driver) delete_fluid_audio_driver(m_driver);
  if (m_synth) delete_fluid_synth(m_synth);
  if (m_settings) delete_fluid_settings(m_settings);
}

bool CFluidOutput::Create(const std::string& wavPath) {
  std::string font = FindSoundFont();
  if (font.empty()) {
    Trace("[MAN] no General MIDI sound font found\n");
    return false;
  }
  m_settings = new_fluid_settings();
  // If a later step fails, whatever was already allocated stays in the members and the destructor
  // frees it.
  if (!m_settings) return false;
  fluid_settings_setnum(m_settings, "synth.sample-rate", 44100.0);
  // Chorus off and linear interpolation: the melodies are simple lines, and
  // both cut the rendering time markedly. Live playback uses the same
  // settings so that a rendering sounds like the playback.
  fluid_settings_setint(m_settings, "synth.chorus.active", 0);
  if (!wavPath.empty()) {
    fluid_settings_setstr(m_settings, "audio.file.name", wavPath.c_str());
    fluid_settings_setstr(m_settings, "audio.file.type", "wav");
    fluid_settings_setstr(m_settings, "audio.file.format", "s16");
    fluid_settings_setint(m_settings, "audio.period-size", 64);
    fluid_settings_setint(m_settings, "synth.lock-memory", 0);
  }
  m_synth = new_fluid_synth(m_settings);
  if (!m_synth) return false;
  // Channel -1 applies the interpolation to every channel.
  fluid_synth_set_interp_method(m_synth, -1, FLUID_INTERP_LINEAR);
  if (fluid_synth_sfload(m_synth, font.c_str(), 1) == FLUID_FAILED) {
    Trace("[MAN] cannot load the sound font %s\n", font.c_str());
    return false;
  }
  return true;
}

bool CFluidOutput::OpenAudio() {
  if (!m_synth) return false;
  const char* env = std::getenv("TELVANA_AUDIO_DRIVER");
  std::string only = env ? env : "";
  for (const char* name : {"pulseaudio", "alsa"}) {
    // A set $TELVANA_AUDIO_DRIVER replaces both names and is tried only once, as the break below
    // shows.
    std::string driver = only.empty() ? name : only;
    fluid_settings_setstr(m_settings, "audio.driver", driver.c_str());
    m_driver = new_fluid_audio_driver(m_settings, m_synth);
    if (m_driver) return true;
    Trace("[MAN] audio driver %s did not open\n", driver.c_str());
    if (!only.empty()) break;
  }
  return false;
}

int CFluidOutput::SampleRate() const {
  double rate = 44100.0;
  // 44100 is returned when Create has not made the settings.
  if (m_settings) fluid_settings_getnum(m_settings, "synth.sample-rate", &rate);
  return int(rate);
}

void CFluidOutput::Send(const TimedEvent& e) {
  if (!m_synth) return;
  // The low nibble of the status byte is the channel and the high nibble the message; other
  // messages, such as pitch bend, are ignored.
  int ch = e.bytes[0] & 0x0F;
  switch (e.bytes[0] & 0xF0) {
    case 0x80: fluid_synth_noteoff(m_synth, ch, e.bytes[1]); break;
    case 0x90:
      // A note-on with velocity 0 is a note-off, as in MIDI.
      if (e.bytes[2]) fluid_synth_noteon(m_synth, ch, e.bytes[1], e.bytes[2]);
      else fluid_synth_noteoff(m_synth, ch, e.bytes[1]);
      break;
    case 0xB0: fluid_synth_cc(m_synth, ch, e.bytes[1], e.bytes[2]); break;
    case 0xC0: fluid_synth_program_change(m_synth, ch, e.bytes[1]); break;
    default: break;
  }
}

void CFluidOutput::AllNotesOff() {
  if (!m_synth) return;
  for (int ch = 0; ch < 16; ++ch) {
    fluid_synth_all_notes_off(m_synth, ch);
    // Controller 123 is MIDI's All Notes Off, sent after FluidSynth's own note-off for the
    // channel.
    fluid_synth_cc(m_synth, ch, 123, 0);
  }
}

}  // namespace tw::melody
