#pragma once

#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/speech.hpp"

namespace klovix::testing {

// A speech engine whose sounds are ready at once and easy to tell apart, at
// 1000 samples a second: a word is 100 samples of 20000; a letter is 50
// samples of 10000 plus its character code, between 10 silent samples on
// either side. With `held`, nothing is ready until release().
class FakeSpeechEngine : public SpeechEngine {
 public:
  static constexpr int kRate = 1000;
  static constexpr std::size_t kWordSamples = 100;
  static constexpr std::size_t kLetterSamples = 50;
  static constexpr std::size_t kLetterPad = 10;

  SpeechSound synthesise(std::string text, SpeechUnit unit) override {
    asked.emplace_back(text, unit);
    auto block = std::make_shared<SampleBlock>();
    block->sampleRate = kRate;
    if (unit == SpeechUnit::Words) {
      block->samples.assign(kWordSamples, 20000);
    } else {
      const auto level = static_cast<std::int16_t>(10000 + static_cast<unsigned char>(text[0]));
      block->samples.assign(kLetterPad, 0);
      block->samples.insert(block->samples.end(), kLetterSamples, level);
      block->samples.insert(block->samples.end(), kLetterPad, 0);
    }
    std::promise<std::shared_ptr<const SampleBlock>> promise;
    SpeechSound sound = promise.get_future().share();
    if (held) {
      waiting_.emplace_back(std::move(promise), std::move(block));
    } else {
      promise.set_value(std::move(block));
    }
    return sound;
  }

  // With `releasedByCollect`, what is held becomes ready only when the
  // console collects it, as the web edition's engine hands its sounds over.
  void collect() override {
    if (releasedByCollect) release();
  }

  void release() {
    for (auto& [promise, block] : waiting_) promise.set_value(std::move(block));
    waiting_.clear();
  }

  bool held = false;
  bool releasedByCollect = false;
  std::vector<std::pair<std::string, SpeechUnit>> asked;

 private:
  std::vector<
      std::pair<std::promise<std::shared_ptr<const SampleBlock>>, std::shared_ptr<SampleBlock>>>
      waiting_;
};

}  // namespace klovix::testing
