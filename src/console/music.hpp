#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "console/display.hpp"
#include "console/speaker.hpp"

namespace klovix {

enum class NoteStyle { Normal, Legato, Staccato };
enum class PlayMode { Foreground, Background };

// The player's settings; they stay in force from one play to the next.
struct MusicSettings {
  int tempo = 120;  // quarter notes per minute
  int length = 4;   // 1 a whole note, 4 a quarter note
  int octave = 4;
  NoteStyle style = NoteStyle::Normal;
  PlayMode mode = PlayMode::Foreground;
  friend bool operator==(const MusicSettings&, const MusicSettings&) = default;
};

// One note or pause of the notation, before its style splits it into a tone
// and a silence. A pause has frequency 0.
struct MusicSound {
  double frequencyHz = 0;
  std::chrono::nanoseconds duration{0};
};

// Reads `notation` from left to right, changing `settings` as its commands
// say and handing each note or pause to `onSound` as soon as it is read, with
// `settings` as they stand for it. Throws Failure{IllegalFunctionCall} at the
// first unknown command, forbidden note or value out of range; what was read
// before it has taken effect by then.
void readMusic(std::string_view notation, MusicSettings& settings,
               const std::function<void(const MusicSound&)>& onSound);

// The frequency of note `semitone` (0 = C .. 11 = B) of `octave` (0-6).
double noteFrequencyHz(int octave, int semitone);

// The one or two segments that a sound takes in the queue: a pause and a
// legato note one, a normal or staccato note its tone and its silence.
std::vector<ToneSegment> segmentsFor(const MusicSound& sound, NoteStyle style);

// The console's clock as the music player sees it. The console implements it
// so that waiting for the music keeps taking keys and, on the headless
// backend, moves its virtual clock.
class MusicClock {
 public:
  virtual ~MusicClock() = default;
  virtual TimePoint now() = 0;
  // Returns once now() >= deadline. May throw ProgramEnd.
  virtual void waitUntil(TimePoint deadline) = 0;
};

// The music player: notation in, segments queued on the speaker. It keeps the
// timeline itself, on `clock`: each queued segment starts when the one before
// it ends (or now, when the music has fallen silent), and a segment counts as
// queued until its end has passed. So the queue limit and the waits hold the
// same with any speaker, real, silent or a file.
class MusicPlayer {
 public:
  static constexpr std::size_t kQueueSegments = 38;

  MusicPlayer(Speaker& speaker, MusicClock& clock);
  // Silences the speaker: music does not outlive the program.
  ~MusicPlayer();
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // Plays `notation`. While the queue is full it waits until a segment has
  // finished; in foreground mode it waits for each note to end, so it returns
  // when the music has finished. Throws Failure{IllegalFunctionCall} for a
  // bad text; the notes before the fault stay queued and its settings stay.
  void play(std::string_view notation);

  // Queues recorded sound (speech) after whatever is queued and returns at
  // once; it counts as one segment of the queue, and never as music.
  void playSamples(std::shared_ptr<const SampleBlock> block);
  // Silences the recorded sound still queued when nothing but recorded sound
  // is, so that one word is not said over the last one. Music stays; sound
  // queued next goes after it.
  void stopSamples();

  // Waits until every queued music segment has finished; recorded sound
  // queued after the music does not hold the wait up.
  void waitUntilFinished();
  // The beep: waits for the music, then sounds the speaker's beep.
  void beep();
  // Silences the queue at once and restores the default settings.
  void discard();

  // Segments queued and not yet finished by now.
  std::size_t queuedSegments();
  const MusicSettings& settings() const { return settings_; }

 private:
  struct Queued {
    TimePoint end;
    bool recorded;
  };

  // Waits while the queue is full; returns when the next sound starts.
  TimePoint nextStart();
  void queue(const ToneSegment& segment);
  void dropFinished(TimePoint now);

  Speaker& speaker_;
  MusicClock& clock_;
  MusicSettings settings_;
  std::deque<Queued> segmentEnds_;  // the unfinished segments, in order
};

}  // namespace klovix
