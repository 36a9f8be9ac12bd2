#pragma once
// Playback of a score or a handset melody: one playback at a time, on the
// MIDI path (FluidSynth) or, for handset melodies, on the tone path (square
// waves through Qt Multimedia). Events go out from a player thread; the
// caller polls IsPlaying() and Progress().
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Ui.h"
#include "melody/PlayList.h"
#include "melody/Score.h"
#include "melody/Timeline.h"

namespace tw::melody {

// The application setting that picks the path for handset melodies: section
// "MELODY", value "TonePath" of the profile; 1 = tone path, 0 (the default)
// = MIDI path.
inline constexpr const char* kPlaySettingSection = "MELODY";
inline constexpr const char* kPlaySettingTonePath = "TonePath";
enum class PlayPath { Midi, Tone };
PlayPath PlayPathSetting();  // read from the profile of the home folder

// Where the MIDI path's events go.
class IMidiSink {
 public:
  virtual ~IMidiSink() = default;
  virtual void Send(const TimedEvent& event) = 0;
  virtual void AllNotesOff() = 0;  // note offs and controller 123 on all 16 channels
};
// Opens the MIDI output; nullptr when none is available.
using MidiSinkFactory = std::function<std::unique_ptr<IMidiSink>()>;
// FluidSynth on the default audio device.
std::unique_ptr<IMidiSink> OpenDefaultMidiSink();

// Where the tone path's samples go.
class IToneSink {
 public:
  virtual ~IToneSink() = default;
  // Starts playing the list; false when no device takes it.
  virtual bool Start(const std::vector<PlayEntry>& list) = 0;
  virtual void Stop() = 0;
  virtual bool Finished() const = 0;
  virtual int Progress() const = 0;
};
using ToneSinkFactory = std::function<std::unique_ptr<IToneSink>()>;
// Qt Multimedia on the default audio output (needs a QCoreApplication).
std::unique_ptr<IToneSink> OpenDefaultToneSink();

class CMelodyPlayer {
 public:
  explicit CMelodyPlayer(IUserInterface& ui, MidiSinkFactory midi = OpenDefaultMidiSink,
                         ToneSinkFactory tone = OpenDefaultToneSink);
  ~CMelodyPlayer();
  CMelodyPlayer(const CMelodyPlayer&) = delete;
  CMelodyPlayer& operator=(const CMelodyPlayer&) = delete;

  // Live playback of the score on the MIDI path.
  bool PlayScore(const Score& score);
  // Checks and loads the NVM1 file and plays it on the given path.
  bool PlayHandsetMelody(const std::string& file, PlayPath path);
  bool PlayList(const std::vector<PlayEntry>& list, PlayPath path);
  // Stops any playback: all notes off, output closed.
  void StopPlay();

  bool IsPlaying() const;
  int Progress() const;  // 0..100

 private:
  void StopPrevious();  // stops a running playback, then pauses 300 ms
  bool StartTimeline(Timeline timeline);
  void Run();

  IUserInterface& m_ui;
  MidiSinkFactory m_midiFactory;
  ToneSinkFactory m_toneFactory;
  std::unique_ptr<IMidiSink> m_midi;
  std::unique_ptr<IToneSink> m_tone;
  Timeline m_timeline;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_playing{false};
  std::atomic<int> m_progress{0};
};

// Playback of a MIDI file through FluidSynth's player: open and play, stop,
// resume, rewind and play, close. Every call returns false when it fails.
class CMidiFilePlayer {
 public:
  CMidiFilePlayer();
  ~CMidiFilePlayer();
  CMidiFilePlayer(const CMidiFilePlayer&) = delete;
  CMidiFilePlayer& operator=(const CMidiFilePlayer&) = delete;

  bool MciOpenAndPlay(const std::string& path);  // closes everything first
  bool MciStop();
  bool MciResume();
  bool MciRewindPlay();
  bool MciClose();
  bool IsPlaying() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace tw::melody
