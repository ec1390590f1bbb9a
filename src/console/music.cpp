/*
 * Turns music notation into timed tones and queues them on a speaker. readMusic takes one command
 * at a time and hands each note to a callback, where play splits it by style and queues the parts.
 * segmentEnds_ records when each part ends, and both notes and recorded sound take their start
 * from its last entry, or from now when it is empty. Nothing leaves it by itself as time passes:
 * finished entries stay until dropFinished is given a later time.
 */
#include "console/music.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "console/failure.hpp"

namespace klovix {

namespace {

[[noreturn]] void illegalFunctionCall() { throw Failure{ErrorCode::IllegalFunctionCall}; }

// Semitones above C of the letters A to G.
constexpr int kSemitoneOfLetter[7] = {9, 11, 0, 2, 4, 5, 7};

// Numbers longer than any valid value stop growing here, so a long run of
// digits is simply out of range rather than an overflow.
constexpr int kNumberCap = 1'000'000;

// A cursor over the notation that skips blanks wherever they stand and reads
// letters upper-cased.
class NotationReader {
 public:
  explicit NotationReader(std::string_view text) : text_(text) {}

  // Moves the cursor over blanks as well as testing, which is why take() may read straight after
  // it.
  bool atEnd() {
    skipBlanks();
    return pos_ >= text_.size();
  }

  // The next character, upper-cased; only after atEnd() said false.
  char take() { return upper(text_[pos_++]); }

  bool takeIf(char c) {
    if (atEnd() || upper(text_[pos_]) != c) return false;
    ++pos_;
    return true;
  }

  // The decimal digits at the cursor (blanks allowed among them), if any.
  std::optional<int> number() {
    if (atEnd() || !isDigit(text_[pos_])) return std::nullopt;
    int value = 0;
    while (!atEnd() && isDigit(text_[pos_])) {
      // Capped at each digit, so value * 10 + 9 stays at or below 10,000,009 and cannot overflow.
      // Blanks between digits do not end the number: "1 6" is 16.
      value = std::min(value * 10 + (text_[pos_] - '0'), kNumberCap);
      ++pos_;
    }
    return value;
  }

  int required(int min, int max) {
    const std::optional<int> n = number();
    if (!n || *n < min || *n > max) illegalFunctionCall();
    return *n;
  }

  int dots() {
    int count = 0;
    while (takeIf('.')) ++count;
    return count;
  }

 private:
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
  void skipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// 240 / (tempo * length) seconds; each dot adds half of the previous addition.
std::chrono::nanoseconds soundDuration(int tempo, int length, int dots) {
  // Tempo 120 and length 4 give 240 / 480 = 0.5 s; one dot makes it 0.75 s, two 0.875 s, and no
  // number of dots more than doubles it.
  const double seconds = 240.0 / (tempo * length) * (2.0 - std::ldexp(1.0, -dots));
  return std::chrono::nanoseconds(std::llround(seconds * 1e9));
}

int accidental(NotationReader& reader, char letter) {
  int shift = 0;
  if (reader.takeIf('+') || reader.takeIf('#')) {
    shift = 1;
  } else if (reader.takeIf('-')) {
    shift = -1;
  }
  // C- would give semitone -1 and B+ 12, outside the range 0-11 of an octave; E+ and F- are
  // refused too, although they would stay inside.
  const bool forbidden = (shift == 1 && (letter == 'B' || letter == 'E')) ||
                         (shift == -1 && (letter == 'C' || letter == 'F'));
  if (forbidden) illegalFunctionCall();
  return shift;
}

MusicSound readNote(NotationReader& reader, char letter, const MusicSettings& settings) {
  const int semitone = kSemitoneOfLetter[letter - 'A'] + accidental(reader, letter);
  int length = settings.length;
  // A length of its own holds for this note alone; without digits the current length applies, so
  // required() would not do here.
  if (const std::optional<int> own = reader.number()) {
    if (*own < 1 || *own > 64) illegalFunctionCall();
    length = *own;
  }
  const int dots = reader.dots();
  return {noteFrequencyHz(settings.octave, semitone), soundDuration(settings.tempo, length, dots)};
}

void readStyleOrMode(NotationReader& reader, MusicSettings& settings) {
  if (reader.atEnd()) illegalFunctionCall();
  switch (reader.take()) {
    case 'N': settings.style = NoteStyle::Normal; break;
    case 'L': settings.style = NoteStyle::Legato; break;
    case 'S': settings.style = NoteStyle::Staccato; break;
    case 'F': settings.mode = PlayMode::Foreground; break;
    case 'B': settings.mode = PlayMode::Background; break;
    default: illegalFunctionCall();
  }
}

// N n: note n counted from the C of octave 0; 0 is a pause of the current length.
MusicSound readNoteNumber(NotationReader& reader, const MusicSettings& settings) {
  // A digit after the number joins it even across a blank, so "N34 8" is 348 and refused.
  const int n = reader.required(0, 84);
  const int dots = reader.dots();
  const std::chrono::nanoseconds duration = soundDuration(settings.tempo, settings.length, dots);
  if (n == 0) return {0, duration};
  // N34 gives octave 33 / 12 = 2 and semitone 33 % 12 = 9, the 440 Hz A.
  return {noteFrequencyHz((n - 1) / 12, (n - 1) % 12), duration};
}

}  // namespace

double noteFrequencyHz(int octave, int semitone) {
  // The A of octave 2 is 440 Hz.
  return 440.0 * std::exp2((octave - 2) + (semitone - 9) / 12.0);
}

void readMusic(std::string_view notation, MusicSettings& settings,
               const std::function<void(const MusicSound&)>& onSound) {
  NotationReader reader(notation);
  while (!reader.atEnd()) {
    const char command = reader.take();
    if (command >= 'A' && command <= 'G') {
      onSound(readNote(reader, command, settings));
      continue;
    }
    switch (command) {
      case 'N': onSound(readNoteNumber(reader, settings)); break;
      case 'P': {
        const int length = reader.required(1, 64);
        onSound({0, soundDuration(settings.tempo, length, reader.dots())});
        break;
      }
      case 'L': settings.length = reader.required(1, 64); break;
      case 'O': settings.octave = reader.required(0, 6); break;
      case 'T': settings.tempo = reader.required(32, 255); break;
      case '<':
        if (settings.octave > 0) --settings.octave;
        break;
      case '>':
        if (settings.octave < 6) ++settings.octave;
        break;
      case 'M': readStyleOrMode(reader, settings); break;
      default: illegalFunctionCall();
    }
  }
}

std::vector<ToneSegment> segmentsFor(const MusicSound& sound, NoteStyle style) {
  if (sound.frequencyHz == 0 || style == NoteStyle::Legato) {
    return {ToneSegment{sound.frequencyHz, sound.duration}};
  }
  const auto tone = style == NoteStyle::Normal ? sound.duration * 7 / 8 : sound.duration * 3 / 4;
  // The silence is what is left over, not a fraction of its own, so the two parts add up exactly
  // to the duration despite the integer division. A normal 0.5 s note is 437.5 ms of tone and 62.5
  // ms of silence.
  return {ToneSegment{sound.frequencyHz, tone}, ToneSegment{0, sound.duration - tone}};
}

MusicPlayer::MusicPlayer(Speaker& speaker, MusicClock& clock) : speaker_(speaker), clock_(clock) {}

// Uses both references, so speaker and clock must outlive the player.
MusicPlayer::~MusicPlayer() { speaker_.silence(clock_.now()); }

void MusicPlayer::play(std::string_view notation) {
  // settings_ is both what readMusic changes and what the callback reads, so a style or mode set
  // in mid-text applies from the next note.
  readMusic(notation, settings_, [this](const MusicSound& sound) {
    for (const ToneSegment& segment : segmentsFor(sound, settings_.style)) queue(segment);
    if (settings_.mode == PlayMode::Foreground) waitUntilFinished();
  });
}

TimePoint MusicPlayer::nextStart() {
  TimePoint now = clock_.now();
  dropFinished(now);
  while (segmentEnds_.size() >= kQueueSegments) {
    clock_.waitUntil(segmentEnds_.front().end);
    now = clock_.now();
    dropFinished(now);
  }
  return segmentEnds_.empty() ? now : segmentEnds_.back().end;
}

void MusicPlayer::queue(const ToneSegment& segment) {
  const TimePoint startsAt = nextStart();
  segmentEnds_.push_back({startsAt + segment.duration, false});
  speaker_.play(segment, startsAt);
}

void MusicPlayer::playSamples(std::shared_ptr<const SampleBlock> block) {
  const TimePoint startsAt = nextStart();
  // The duration is read before std::move gives the block away.
  segmentEnds_.push_back({startsAt + block->duration(), true});
  speaker_.playSamples(std::move(block), startsAt);
}

void MusicPlayer::stopSamples() {
  const TimePoint now = clock_.now();
  dropFinished(now);
  if (segmentEnds_.empty()) return;
  for (const Queued& q : segmentEnds_) {
    // silence takes only a time and cannot pick out a segment, so a single unfinished note is
    // enough to leave everything playing.
    if (!q.recorded) return;
  }
  speaker_.silence(now);
  segmentEnds_.clear();
}

// Each segment starts no earlier than the one before it ends, so the ends are in order and
// checking the front is enough.
void MusicPlayer::dropFinished(TimePoint now) {
  while (!segmentEnds_.empty() && segmentEnds_.front().end <= now) segmentEnds_.pop_front();
}

void MusicPlayer::waitUntilFinished() {
  for (;;) {
    // Searched from the back: with a note ending at 1 s and speech at 3 s, the wait is over at 1
    // s.
    const auto lastMusic = std::find_if(segmentEnds_.rbegin(), segmentEnds_.rend(),
                                        [](const Queued& q) { return !q.recorded; });
    if (lastMusic == segmentEnds_.rend()) return;
    clock_.waitUntil(lastMusic->end);
    dropFinished(clock_.now());
  }
}

void MusicPlayer::beep() {
  waitUntilFinished();
  // The beep is not entered in segmentEnds_, so it takes no place in the queue.
  speaker_.beep(clock_.now());
}

void MusicPlayer::discard() {
  speaker_.silence(clock_.now());
  segmentEnds_.clear();
  settings_ = MusicSettings{};
}

std::size_t MusicPlayer::queuedSegments() {
  dropFinished(clock_.now());
  return segmentEnds_.size();
}

}  // namespace klovix
