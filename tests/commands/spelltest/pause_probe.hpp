#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/display.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_screen.hpp"
#include "present/headless/headless_display.hpp"

namespace klovix::testing {

// Stands between the console and the headless display and numbers the
// pauses from 1. At chosen pauses it lets keys arrive, as if typed while the
// pause runs, or keeps a copy of the graphics screen as it stands; the text
// screen of every pause taken in text mode is kept too.
class PauseProbe : public Display {
 public:
  explicit PauseProbe(HeadlessDisplay& inner) : inner_(inner) {}

  void typeAheadAt(std::size_t pause, std::string_view chars) { keysAt_[pause] += chars; }
  void keepGraphicsAt(std::size_t pause) { wanted_.insert(pause); }

  const GraphicsScreen& graphicsAt(std::size_t pause) const { return graphicsAt_.at(pause); }
  std::size_t pauses() const { return pauses_; }

  struct TextPause {
    std::size_t pause;
    TextScreen screen;
  };
  const std::vector<TextPause>& textPauses() const { return textPauses_; }

  void present(const Frame& frame) override {
    last_ = frame;
    inner_.present(frame);
  }

  WaitResult waitInput(std::optional<TimePoint> deadline, std::vector<Key>& keys) override {
    if (deadline && *deadline > inner_.now()) {
      ++pauses_;
      if (auto found = keysAt_.find(pauses_); found != keysAt_.end())
        inner_.typeAhead(found->second);
      if (wanted_.contains(pauses_) && last_.graphics)
        graphicsAt_.emplace(pauses_, *last_.graphics);
      if (last_.mode == ScreenMode::Text && last_.text)
        textPauses_.push_back({pauses_, *last_.text});
    }
    return inner_.waitInput(deadline, keys);
  }

  TimePoint now() override { return inner_.now(); }
  void bell() override { inner_.bell(); }

 private:
  HeadlessDisplay& inner_;
  Frame last_;
  std::size_t pauses_ = 0;
  std::map<std::size_t, std::string> keysAt_;
  std::set<std::size_t> wanted_;
  std::map<std::size_t, GraphicsScreen> graphicsAt_;
  std::vector<TextPause> textPauses_;
};

}  // namespace klovix::testing
