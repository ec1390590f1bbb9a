/*
 * Scripted keys wait in two queues: early_ is emptied whole by the next waitInput of either kind,
 * while keys_ gives up one key per blocking wait. A wait with a deadline returns at once after
 * moving now_ forward to it.
 */
#include "present/headless/headless_display.hpp"

namespace klovix {

void HeadlessDisplay::type(std::string_view chars) {
  for (char c : chars) keys_.push_back(Key::character(static_cast<std::uint8_t>(c)));
}

void HeadlessDisplay::typeKey(Key key) { keys_.push_back(key); }

void HeadlessDisplay::typeAhead(std::string_view chars) {
  for (char c : chars) early_.push_back(Key::character(static_cast<std::uint8_t>(c)));
}

void HeadlessDisplay::present(const Frame& frame) {
  ++presents_;
  lastFrame_ = frame;
}

WaitResult HeadlessDisplay::waitInput(std::optional<TimePoint> deadline, std::vector<Key>& keys) {
  if (!early_.empty()) {
    keys.insert(keys.end(), early_.begin(), early_.end());
    early_.clear();
  }
  if (deadline) {
    if (*deadline > now_) {
      pauses_.push_back(*deadline - now_);
      events_.push_back("pause " + std::to_string((*deadline - now_).count()));
      now_ = *deadline;
    }
    return {};
  }
  // Keys already in hand answer a blocking wait, so the script is left untouched and no "wait" is
  // recorded.
  if (!keys.empty()) return {};
  events_.push_back("wait");
  if (keys_.empty()) return {kScriptEndStatus};
  keys.push_back(keys_.front());
  keys_.pop_front();
  return {};
}

void HeadlessDisplay::bell() {
  ++bells_;
  events_.push_back("bell");
}

}  // namespace klovix
