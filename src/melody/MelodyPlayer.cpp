/*
 * Runs one playback at a time. A score or a handset list becomes a Timeline that a worker thread
 * sends to a MIDI sink on schedule, or a handset list goes to a tone sink that plays and reports
 * progress itself. Each start first stops the previous playback and pauses if something was
 * sounding. StopPlay sets the stop flag under the mutex, wakes and joins the worker, then silences
 * and drops both sinks. CMidiFilePlayer drives a FluidSynth file player over its own output, and
 * Impl holds the two together.
 */
#include "melody/MelodyPlayer.h"

#include <fluidsynth.h>

#include <chrono>
#include <system_error>

#include "base/FileIo.h"
#include "base/Profile.h"
#include "base/Trace.h"
#include "base/Wait.h"
#include "melody/FluidOutput.h"
#include "melody/MelodyTexts.h"

namespace tw::melody {

PlayPath PlayPathSetting() {
  Profile profile;
  // Any nonzero value selects the tone path; a missing value reads as 0, the MIDI path.
  return profile.GetInt(kPlaySettingSection, kPlaySettingTonePath, 0) ? PlayPath::Tone : PlayPath::Midi;
}

namespace {

class FluidSink : public IMidiSink {
 public:
  // Short-circuits, so no audio is opened when the synth cannot be created.
  bool Open() { return m_out.Create() && m_out.OpenAudio(); }
  void Send(const TimedEvent& event) override { m_out.Send(event); }
  void AllNotesOff() override { m_out.AllNotesOff(); }

 private:
  CFluidOutput m_out;
};

constexpr uint32_t kNewStartPauseMs = 300;

}  // namespace

std::unique_ptr<IMidiSink> OpenDefaultMidiSink() {
  auto sink = std::make_unique<FluidSink>();
  // nullptr makes StartTimeline show the no-device message.
  if (!sink->Open()) return nullptr;
  return sink;
}

CMelodyPlayer::CMelodyPlayer(IUserInterface& ui, MidiSinkFactory midi, ToneSinkFactory tone)
    : m_ui(ui), m_midiFactory(std::move(midi)), m_toneFactory(std::move(tone)) {}

// Stopping joins the worker before the members it uses are destroyed; destroying a still-joinable
// std::thread would call std::terminate.
CMelodyPlayer::~CMelodyPlayer() { StopPlay(); }

void CMelodyPlayer::StopPrevious() {
  // Read before StopPlay, which clears the state; the pause happens only when something was really
  // playing, so a first start is not delayed.
  const bool wasPlaying = IsPlaying();
  StopPlay();
  if (wasPlaying) WaitMs(kNewStartPauseMs);
}

bool CMelodyPlayer::PlayScore(const Score& score) {
  StopPrevious();
  return StartTimeline(ScoreTimeline(score, &m_ui));
}

bool CMelodyPlayer::PlayHandsetMelody(const std::string& path, PlayPath playPath) {
  std::vector<PlayEntry> list;
  if (!LoadHandsetMelody(path, list, m_ui)) return false;
  return PlayList(list, playPath);
}

bool CMelodyPlayer::PlayList(const std::vector<PlayEntry>& list, PlayPath playPath) {
  StopPrevious();
  // The MIDI path goes through the worker thread; the tone path uses no thread, and IsPlaying and
  // Progress ask m_tone instead.
  if (playPath == PlayPath::Midi) return StartTimeline(HandsetTimeline(list));
  m_tone = m_toneFactory ? m_toneFactory() : nullptr;
  if (!m_tone || !m_tone->Start(list)) {
    // The failed sink must be dropped, since IsPlaying and Progress consult m_tone whenever it is
    // set.
    m_tone.reset();
    m_ui.MessageBox(kMsgNoMidiDevice, kLibraryTitle, BoxIcon::Exclamation);
    return false;
  }
  m_ui.SetProgressText(kStatusPlaying);
  m_progress = 0;
  m_playing = true;
  return true;
}

bool CMelodyPlayer::StartTimeline(Timeline timeline) {
  // A new sink is made for each start; StopPrevious has already released the old one.
  m_midi = m_midiFactory ? m_midiFactory() : nullptr;
  if (!m_midi) {
    m_ui.MessageBox(kMsgNoMidiDevice, kLibraryTitle, BoxIcon::Exclamation);
    return false;
  }
  m_timeline = std::move(timeline);
  // The previous StopPlay left m_stop true; without this reset Run would leave at its first wait.
  m_stop = false;
  m_progress = 0;
  m_playing = true;
  m_ui.SetProgressText(kStatusPlaying);
  try {
    // The lambda captures this; StopPlay and the destructor join the thread before the player's
    // members go away.
    m_thread = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No player thread: the output is closed and the state returns to idle.
    Trace("[MAN] the player thread could not start\n");
    m_midi.reset();
    m_playing = false;
    return false;
  }
  return true;
}

void CMelodyPlayer::Run() {
  using Clock = std::chrono::steady_clock;
  // Event times are offsets from this single start, so a slow Send does not push later events
  // back.
  const auto start = Clock::now();
  std::unique_lock<std::mutex> lock(m_mutex);
  auto waitUntil = [&](uint32_t ms) {
    // wait_until returns the predicate, true when stopped; negated, waitUntil is true when the
    // time came. An event whose time has passed is sent at once; for example, e.ms 500 sends at
    // start + 500 ms.
    return !m_wake.wait_until(lock, start + std::chrono::milliseconds(ms), [&] { return m_stop.load(); });
  };
  for (const TimedEvent& e : m_timeline.events) {
    if (!waitUntil(e.ms)) break;
    m_midi->Send(e);
    m_progress = int(e.progress);
  }
  // After the last event the worker waits out the tail, so playback counts as running until
  // durationMs; progress reaches 100 only on a natural end.
  if (!m_stop && waitUntil(m_timeline.durationMs)) m_progress = 100;
  m_playing = false;
}

void CMelodyPlayer::StopPlay() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the mutex so the worker cannot check the predicate, miss the notification and then
    // block until its deadline.
    m_stop = true;
  }
  m_wake.notify_all();
  // Joined before m_midi is touched, because the worker calls Send on it.
  if (m_thread.joinable()) m_thread.join();
  if (m_midi) {
    // Notes still held are switched off before the output is released so they do not hang.
    m_midi->AllNotesOff();
    m_midi.reset();
  }
  if (m_tone) {
    m_tone->Stop();
    m_tone.reset();
  }
  m_playing = false;
}

bool CMelodyPlayer::IsPlaying() const {
  // On the tone path m_playing is not consulted; the sink alone reports whether it is done.
  if (m_tone) return !m_tone->Finished();
  return m_playing;
}

int CMelodyPlayer::Progress() const {
  if (m_tone) return m_tone->Progress();
  return m_progress;
}

// --- MIDI file playback -------------------------------------------------

struct CMidiFilePlayer::Impl {
  std::unique_ptr<CFluidOutput> out;
  fluid_player_t* player = nullptr;
};

CMidiFilePlayer::CMidiFilePlayer() : m_impl(std::make_unique<Impl>()) {}
CMidiFilePlayer::~CMidiFilePlayer() { MciClose(); }

bool CMidiFilePlayer::MciOpenAndPlay(const std::string& path) {
  MciClose();
  if (!FileExists(path)) return false;
  auto out = std::make_unique<CFluidOutput>();
  if (!out->Create() || !out->OpenAudio()) return false;
  // The player works on out's synth, so out must outlive it; MciClose deletes the player first.
  fluid_player_t* player = new_fluid_player(out->Synth());
  if (!player) return false;
  if (fluid_player_add(player, path.c_str()) != FLUID_OK || fluid_player_play(player) != FLUID_OK) {
    // On failure out is freed on return and the object stays closed, since MciClose ran first.
    delete_fluid_player(player);
    return false;
  }
  // Stored only after everything succeeded.
  m_impl->out = std::move(out);
  m_impl->player = player;
  return true;
}

bool CMidiFilePlayer::MciStop() {
  if (!m_impl->player) return false;
  if (fluid_player_stop(m_impl->player) != FLUID_OK) return false;
  // Stopping the player leaves notes sounding, so they are silenced here.
  m_impl->out->AllNotesOff();
  return true;
}

bool CMidiFilePlayer::MciResume() {
  return m_impl->player && fluid_player_play(m_impl->player) == FLUID_OK;
}

bool CMidiFilePlayer::MciRewindPlay() {
  if (!m_impl->player) return false;
  // The stop result is ignored; the call succeeds only if seeking to tick 0 and playing again both
  // work.
  fluid_player_stop(m_impl->player);
  m_impl->out->AllNotesOff();
  return fluid_player_seek(m_impl->player, 0) == FLUID_OK && fluid_player_play(m_impl->player) == FLUID_OK;
}

bool CMidiFilePlayer::MciClose() {
  if (m_impl->player) {
    fluid_player_stop(m_impl->player);
    // Deleted before out is reset, because the player uses out's synth.
    delete_fluid_player(m_impl->player);
    m_impl->player = nullptr;
  }
  if (m_impl->out) m_impl->out->AllNotesOff();
  m_impl->out.reset();
  return true;
}

bool CMidiFilePlayer::IsPlaying() const {
  return m_impl->player && fluid_player_get_status(m_impl->player) == FLUID_PLAYER_PLAYING;
}

}  // namespace tw::melody
