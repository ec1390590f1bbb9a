#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/display.hpp"

namespace klovix {

// A real backend without devices, for scenario tests: keys come from a
// script, the screen stays readable in the console's own model, and beeps,
// pauses and presents are recorded. Pauses advance a virtual clock instead of
// sleeping, so no real time is spent.
class HeadlessDisplay : public Display, public WallClock {
 public:
  // The exit status of the program when it waits for a key and the script
  // has none left.
  static constexpr int kScriptEndStatus = 99;

  // Keys the user types when the program next waits for one, one key per
  // blocking wait. Each byte is a character key.
  void type(std::string_view chars);
  void typeKey(Key key);
  // Keys that arrive during the program's next wait of any kind (a pause or
  // a poll), e.g. keys typed while an animation runs.
  void typeAhead(std::string_view chars);
  void typeAheadKey(Key key) { early_.push_back(key); }

  void setLocalTime(const LocalTime& t) { localTime_ = t; }

  int bells() const { return bells_; }
  const std::vector<std::chrono::nanoseconds>& pauses() const { return pauses_; }
  // Every bell, pause and blocking wait, in order: "bell", "pause <ns>", "wait".
  const std::vector<std::string>& events() const { return events_; }
  int presents() const { return presents_; }
  const Frame& lastFrame() const { return lastFrame_; }
  std::size_t keysLeft() const { return keys_.size() + early_.size(); }

  void present(const Frame& frame) override;
  WaitResult waitInput(std::optional<TimePoint> deadline, std::vector<Key>& keys) override;
  TimePoint now() override { return now_; }
  void bell() override;
  LocalTime localTime() override { return localTime_; }

 private:
  std::deque<Key> keys_;
  std::deque<Key> early_;
  TimePoint now_{};
  LocalTime localTime_{2026, 12, 22, 14, 7, 9.0};
  int bells_ = 0;
  int presents_ = 0;
  Frame lastFrame_;
  std::vector<std::chrono::nanoseconds> pauses_;
  std::vector<std::string> events_;
};

}  // namespace klovix
