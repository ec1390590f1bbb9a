#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace klovix {

// A 16-bit mono PCM WAV file being written. The header's sizes are brought up
// to date after every append, so the file is a valid recording at any moment,
// and once more when the writer is closed or destroyed.
class WavWriter {
 public:
  // Creates (or empties) `path`; nullptr when it cannot be written.
  static std::unique_ptr<WavWriter> create(const std::string& path, int sampleRate);
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  void append(const std::int16_t* samples, std::size_t count);
  std::uint32_t samplesWritten() const { return samples_; }
  int sampleRate() const { return sampleRate_; }

 private:
  WavWriter(std::FILE* file, int sampleRate);
  void writeHeader();

  std::FILE* file_;
  int sampleRate_;
  std::uint32_t samples_ = 0;
};

}  // namespace klovix
