// The tone path on the audio device: a worker thread with its own event loop
// owns a QAudioSink that pulls square-wave samples from the generator.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QEventLoop>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <atomic>

#include "base/Trace.h"
#include "melody/MelodyPlayer.h"
#include "melody/ToneWave.h"

namespace tw::melody {

namespace {

// Pull source for the sink: the generator behind a read-only QIODevice.
class ToneSource : public QIODevice {
 public:
  explicit ToneSource(std::vector<PlayEntry> list) : m_wave(std::move(list)) {}
  bool isSequential() const override { return true; }
  bool atEnd() const override { return m_wave.Finished(); }
  int Progress() const { return m_progress; }

 protected:
  // The sink asks in bytes, and a mono 16-bit frame is two bytes, so maxSize 4410 asks for 2205
  // frames; the return is twice the frames written.
  qint64 readData(char* data, qint64 maxSize) override {
    size_t frames = size_t(maxSize / 2);
    size_t got = m_wave.Generate(reinterpret_cast<int16_t*>(data), frames);
    uint64_t total = m_wave.TotalFrames();
    // Progress is frames done over total frames; an empty list reads 100.
    m_progress = total ? int(m_wave.FramesDone() * 100 / total) : 100;
    return qint64(got * 2);
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  CSquareWave m_wave;
  std::atomic<int> m_progress{0};
};

class ToneThread : public QThread {
 public:
  ToneThread(QAudioDevice device, std::vector<PlayEntry> list) : m_device(std::move(device)), m_list(std::move(list)) {}
  // The caller sets stopRequested and reads the other three flags; run() writes them.
  std::atomic<bool> finished{false};
  std::atomic<bool> failed{false};
  std::atomic<int> progress{0};
  std::atomic<bool> stopRequested{false};

 protected:
  // The source, sink, timer and event loop are all made inside run(), so they live and are driven
  // on the worker thread.
  void run() override {
    QAudioFormat format;
    format.setSampleRate(kToneSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    ToneSource source(m_list);
    source.open(QIODevice::ReadOnly);
    QAudioSink sink(m_device, format);
    sink.start(&source);
    // A sink that errors or stops at once marks the thread failed and finished, which Start()
    // polls for.
    if (sink.error() != QAudio::NoError || sink.state() == QAudio::StoppedState) {
      Trace("[MAN] tone output did not start (%d)\n", int(sink.error()));
      failed = true;
      finished = true;
      return;
    }
    // Progress ticks every 20 ms; the same tick notices the end and a stop.
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      progress = source.Progress();
      QAudio::State state = sink.state();
      // The loop quits on a stop request, on a sink that stopped by itself, or when the sink idles
      // after the generator has produced its last frame.
      if (stopRequested || state == QAudio::StoppedState || (state == QAudio::IdleState && source.atEnd())) loop.quit();
    });
    tick.start();
    loop.exec();
    sink.stop();
    progress = source.Progress();
    // finished is set after the final progress, so a caller that sees Finished() also sees the
    // last percentage.
    finished = true;
  }

 private:
  QAudioDevice m_device;
  std::vector<PlayEntry> m_list;
};

class QtToneSink : public IToneSink {
 public:
  ~QtToneSink() override { Stop(); }
  bool Start(const std::vector<PlayEntry>& list) override {
    if (!QCoreApplication::instance()) return false;  // Qt Multimedia needs the application object
    QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return false;
    m_thread = std::make_unique<ToneThread>(device, list);
    m_thread->start();
    // The sink reports a failed start at once.
    for (int i = 0; i < 20 && !m_thread->finished; ++i) QThread::msleep(10);
    if (m_thread->failed) {
      Stop();
      return false;
    }
    return true;
  }
  void Stop() override {
    if (!m_thread) return;
    // The worker's 20 ms tick sees the flag and leaves its loop; wait() blocks until run()
    // returns.
    m_thread->stopRequested = true;
    m_thread->wait();
    m_thread.reset();
  }
  // With no thread, as after Stop(), playback counts as finished at 100 %.
  bool Finished() const override { return !m_thread || m_thread->finished; }
  int Progress() const override { return m_thread ? m_thread->progress.load() : 100; }

 private:
  std::unique_ptr<ToneThread> m_thread;
};

}  // namespace

std::unique_ptr<IToneSink> OpenDefaultToneSink() { return std::make_unique<QtToneSink>(); }

}  // namespace tw::melody
