/*
 * Writes 16-bit mono samples to a WAV file behind a fixed-size header that is rewritten in place
 * as the sample count grows. The constructor writes a header for zero samples, which reserves the
 * space that the first append then writes after.
 */
#include "present/audio/wav_writer.hpp"

#include <vector>

namespace klovix {

namespace {

constexpr std::uint32_t kHeaderBytes = 44;
constexpr std::uint16_t kBytesPerSample = 2;

// Lowest byte first, whatever the machine's own byte order: 0x1234 in two bytes becomes 34 12.
void putLe(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The array of five is four letters and the closing null, which is not written.
void putTag(std::vector<unsigned char>& out, const char (&tag)[5]) {
  out.insert(out.end(), tag, tag + 4);
}

}  // namespace

std::unique_ptr<WavWriter> WavWriter::create(const std::string& path, int sampleRate) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return nullptr;
  return std::unique_ptr<WavWriter>(new WavWriter(file, sampleRate));
}

// Takes ownership of the open file; the destructor closes it.
WavWriter::WavWriter(std::FILE* file, int sampleRate) : file_(file), sampleRate_(sampleRate) {
  writeHeader();
}

WavWriter::~WavWriter() {
  writeHeader();
  std::fclose(file_);
}

void WavWriter::append(const std::int16_t* samples, std::size_t count) {
  if (count == 0) return;
  std::vector<unsigned char> bytes;
  bytes.reserve(count * kBytesPerSample);
  for (std::size_t i = 0; i < count; ++i) {
    putLe(bytes, static_cast<std::uint16_t>(samples[i]), kBytesPerSample);
  }
  // writeHeader leaves the position just after the header, so without this seek new samples would
  // overwrite the first ones.
  std::fseek(file_, 0, SEEK_END);
  std::fwrite(bytes.data(), 1, bytes.size(), file_);
  samples_ += static_cast<std::uint32_t>(count);
  writeHeader();
}

void WavWriter::writeHeader() {
  const std::uint32_t dataBytes = samples_ * kBytesPerSample;
  std::vector<unsigned char> h;
  h.reserve(kHeaderBytes);
  putTag(h, "RIFF");
  // The RIFF size leaves out its own tag and size field, 8 bytes: 100 samples are 200 data bytes,
  // giving 236 here.
  putLe(h, kHeaderBytes - 8 + dataBytes, 4);
  putTag(h, "WAVE");
  putTag(h, "fmt ");
  putLe(h, 16, 4);  // size of the format chunk
  putLe(h, 1, 2);   // PCM
  putLe(h, 1, 2);   // mono
  putLe(h, static_cast<std::uint32_t>(sampleRate_), 4);
  putLe(h, static_cast<std::uint32_t>(sampleRate_) * kBytesPerSample, 4);  // bytes per second
  putLe(h, kBytesPerSample, 2);                                            // block align
  putLe(h, 16, 2);                                                         // bits per sample
  putTag(h, "data");
  putLe(h, dataBytes, 4);
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(h.data(), 1, h.size(), file_);
  std::fflush(file_);
}

}  // namespace klovix
