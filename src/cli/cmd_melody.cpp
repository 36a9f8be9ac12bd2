// telvana melody: melody files (MA1, NVM1, MIDI, collections): information,
// conversion, rendering to WAV and playback.
#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "CliCommand.h"
#include "CliOutput.h"
#include "melody/MelodyFiles.h"
#include "melody/MelodyPlayer.h"
#include "melody/MelodyTexts.h"
#include "melody/Render.h"
#include "melody/Timeline.h"

namespace tw::cli {
namespace {

using namespace tw::melody;

// Message boxes become "title: text" lines on stderr.
class MelodyConsoleUi : public IUserInterface {
 public:
  // Yes/No and Yes/No/Cancel questions are always answered yes; every other box returns OK.
  int MessageBox(const std::string& text, const std::string& title, BoxIcon, BoxButtons buttons) override {
    ErrLine(Q(title) + QStringLiteral(": ") + Q(text));
    return buttons == BoxButtons::YesNo || buttons == BoxButtons::YesNoCancel ? kIdYes : kIdOk;
  }
  void ShowProgress() override {}
  void HideProgress() override {}
  // Progress text is kept as a status string rather than printed; percentages are dropped.
  void SetProgressText(const std::string& text) override { m_status = text; }
  void SetProgressPercent(int) override {}
  void Pump() override {}
  const std::string& Status() const { return m_status; }

 private:
  std::string m_status;
};

// Set from the SIGINT handler that Play installs and polled by its playback loop; it is never
// cleared.
std::atomic<bool> g_interrupted{false};
void OnInterrupt(int) { g_interrupted.store(true); }

// Maps a key signature, counted as sharps (positive) or flats (negative), to its major key name.
// The value is clamped to -7..7 and shifted by 7, so -1 gives index 6, 'F', 0 gives 'C' and 2
// gives 'D'.
const char* KeyName(int key) {
  static const char* kNames[15] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C", "G", "D", "A", "E", "B", "F#", "C#"};
  return kNames[std::clamp(key, -7, 7) + 7];
}

// Opens the file into a Score, builds its timeline for the duration and counts items per track.
// The track objects built for the JSON form are also what the text form prints from, so both forms
// report the same numbers.
int Info(const QString& file, bool json) {
  MelodyConsoleUi ui;
  Score score;
  if (!Open(file.toStdString(), score, ui)) return kExitFailure;
  NullUserInterface quiet;
  // The timeline gets its own NullUserInterface instead of the console one.
  Timeline timeline = ScoreTimeline(score, &quiet);
  // The lead-in is taken off so the duration is the melody's own.
  const uint32_t durationMs = timeline.durationMs - kLeadInMs;
  QJsonArray tracks;
  int total = 0;
  for (int t = 0; t < kTrackCount; ++t) {
    const Track& tr = score.tracks[size_t(t)];
    int notes = 0;
    // IsNoteKind adds 0 or 1 per item; every item that is not a note is reported as a rest.
    for (const ScoreItem& it : tr.items) notes += IsNoteKind(it.kind);
    total += int(tr.items.size());
    QJsonObject o;
    o[QStringLiteral("track")] = t + 1;
    o[QStringLiteral("items")] = int(tr.items.size());
    o[QStringLiteral("notes")] = notes;
    o[QStringLiteral("rests")] = int(tr.items.size()) - notes;
    // An empty track reports the track's instrument, otherwise the first item's.
    o[QStringLiteral("instrument")] = tr.items.empty() ? tr.instrument : tr.items.front().instrument;
    tracks.append(o);
  }
  if (json) {
    QJsonObject o;
    o[QStringLiteral("title")] = Q(score.title);
    o[QStringLiteral("key")] = score.key;
    o[QStringLiteral("keyName")] = QString::fromLatin1(KeyName(score.key));
    o[QStringLiteral("tempo")] = TempoNumber(score.tempo);
    o[QStringLiteral("tempoMicroseconds")] = score.tempo;
    o[QStringLiteral("tracks")] = tracks;
    o[QStringLiteral("itemCount")] = total;
    o[QStringLiteral("durationMs")] = qint64(durationMs);
    Out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)));
    return kExitOk;
  }
  OutLine(QStringLiteral("title: ") + Q(score.title));
  OutLine(QStringLiteral("key: %1 (%2)").arg(score.key).arg(QString::fromLatin1(KeyName(score.key))));
  OutLine(QStringLiteral("tempo: %1 (%2 us per sixteenth)").arg(TempoNumber(score.tempo)).arg(score.tempo));
  for (const auto& v : tracks) {
    QJsonObject o = v.toObject();
    OutLine(QStringLiteral("track %1: %2 items (%3 notes, %4 rests), instrument %5")
                .arg(o[QStringLiteral("track")].toInt())
                .arg(o[QStringLiteral("items")].toInt())
                .arg(o[QStringLiteral("notes")].toInt())
                .arg(o[QStringLiteral("rests")].toInt())
                .arg(o[QStringLiteral("instrument")].toInt()));
  }
  OutLine(QStringLiteral("duration: %1 ms").arg(durationMs));
  return kExitOk;
}

// Open and Save both get the console UI for their messages; if either fails, the command exits
// with status 1.
int Convert(const QString& in, const QString& out) {
  MelodyConsoleUi ui;
  Score score;
  if (!Open(in.toStdString(), score, ui)) return kExitFailure;
  return Save(score, out.toStdString(), ui) ? kExitOk : kExitFailure;
}

int RenderCmd(const QString& in, const QString& out, bool tone) {
  MelodyConsoleUi ui;
  return RenderMelodyFile(in.toStdString(), out.toStdString(), tone, ui) ? kExitOk : kExitFailure;
}

int Play(const QString& file, bool tone, bool midi) {
  MelodyConsoleUi ui;
  const std::string path = file.toStdString();
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);

  const bool isMidiFile = file.toUpper().endsWith(QStringLiteral(".MID"));
  CMelodyPlayer player(ui);
  CMidiFilePlayer filePlayer;
  if (isMidiFile) {
    if (!filePlayer.MciOpenAndPlay(path)) {
      ui.MessageBox(kMsgNoMidiDevice, kLibraryTitle, BoxIcon::Exclamation, BoxButtons::Ok);
      return kExitFailure;
    }
  } else if (file.toUpper().endsWith(QStringLiteral(".NVM1"))) {
    // --tone wins over --midi; with neither, the stored setting picks the path.
    PlayPath which = tone ? PlayPath::Tone : midi ? PlayPath::Midi : PlayPathSetting();
    if (!player.PlayHandsetMelody(path, which)) return kExitFailure;
  } else {
    Score score;
    if (!Open(path, score, ui)) return kExitFailure;
    if (!player.PlayScore(score)) return kExitFailure;
  }
  ErrLine(Q(kStatusPlaying));
  int shown = -1;
  while (!g_interrupted.load() && (isMidiFile ? filePlayer.IsPlaying() : player.IsPlaying())) {
    // The MIDI file player has no progress, so -1 keeps the percent line from being drawn.
    int percent = isMidiFile ? -1 : player.Progress();
    if (percent >= 0 && percent != shown) {
      // The carriage return rewrites the same line, and the percent is padded to three places,
      // e.g. ' 42%'.
      Err(QStringLiteral("\r%1%").arg(percent, 3));
      shown = percent;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // All notes off and the output closed, whether it ended or was interrupted.
  player.StopPlay();
  filePlayer.MciClose();
  // This ends the percent line only if one was drawn.
  if (shown >= 0) ErrLine(QString());
  if (g_interrupted.load()) ErrLine(QStringLiteral("stopped"));
  // An interrupted playback still exits 0.
  return kExitOk;
}

// Parses the melody command: it requires exactly two positionals, the action and the file. convert
// and render need --out; --json applies only to info, --tone to render and play, and --midi to
// play. An unknown action exits 2.
int RunMelody(const QStringList& args) {
  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral(
      "Melody files: .ma1, .nvm1, .mid and .pcm collections.\n\n"
      "  info FILE [--json]              title, key, tempo, tracks, item counts, duration\n"
      "  convert FILE --out OUT          write as .mid, .ma1 or .nvm1 (by OUT's extension)\n"
      "  render FILE --out X.wav [--tone] render to WAV: MIDI path (FluidSynth) or tone path\n"
      "  play FILE [--tone|--midi]       play on the default audio device; Ctrl+C stops\n\n"
      "Handset melodies (.nvm1) play on the path that the setting MELODY/TonePath of the\n"
      "settings file chooses (1 = tone path) unless --tone or --midi is given.\n"
      "TELVANA_SOUNDFONT overrides the General MIDI sound font."));
  p.addHelpOption();
  p.addPositionalArgument(QStringLiteral("action"), QStringLiteral("info, convert, render or play"));
  p.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The melody file."));
  QCommandLineOption jsonOpt(QStringLiteral("json"), QStringLiteral("info as JSON."));
  QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("Output file."), QStringLiteral("FILE"));
  QCommandLineOption toneOpt(QStringLiteral("tone"), QStringLiteral("Tone path (square waves)."));
  QCommandLineOption midiOpt(QStringLiteral("midi"), QStringLiteral("MIDI path (FluidSynth)."));
  p.addOptions({jsonOpt, outOpt, toneOpt, midiOpt});
  if (!p.parse(args)) {
    ErrLine(p.errorText());
    return kExitUsage;
  }
  if (p.isSet(QStringLiteral("help"))) {
    Out(p.helpText());
    return kExitOk;
  }
  const QStringList pos = p.positionalArguments();
  if (pos.size() != 2) {
    ErrLine(QStringLiteral("telvana melody: give an action and a file (see --help)"));
    return kExitUsage;
  }
  const QString action = pos[0];
  const QString file = pos[1];
  if (action == QStringLiteral("info")) return Info(file, p.isSet(jsonOpt));
  if (action == QStringLiteral("convert") || action == QStringLiteral("render")) {
    if (!p.isSet(outOpt)) {
      ErrLine(QStringLiteral("telvana melody %1: --out is required").arg(action));
      return kExitUsage;
    }
    return action == QStringLiteral("convert") ? Convert(file, p.value(outOpt))
                                               : RenderCmd(file, p.value(outOpt), p.isSet(toneOpt));
  }
  if (action == QStringLiteral("play")) return Play(file, p.isSet(toneOpt), p.isSet(midiOpt));
  ErrLine(QStringLiteral("telvana melody: unknown action '%1'").arg(action));
  return kExitUsage;
}

}  // namespace

TELVANA_CLI_COMMAND("melody", "melody files: info, convert, render, play", RunMelody);

}  // namespace tw::cli
