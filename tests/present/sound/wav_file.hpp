#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace klovix::testing {

// A WAV file as written to disk, read back byte for byte.
struct WavFile {
  std::vector<unsigned char> bytes;

  static WavFile read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {})};
  }

  std::string tag(std::size_t at) const {
    return std::string(bytes.begin() + static_cast<long>(at),
                       bytes.begin() + static_cast<long>(at) + 4);
  }
  std::uint32_t u32(std::size_t at) const {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
  }
  std::uint16_t u16(std::size_t at) const {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
  }

  std::vector<std::int16_t> samples() const {
    std::vector<std::int16_t> out;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
      out.push_back(static_cast<std::int16_t>(u16(i)));
    }
    return out;
  }
};

// Changes of sign between neighbouring non-zero samples in [from, to): a
// square wave of f Hz has 2f of them a second.
inline int signChanges(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  int changes = 0;
  int last = 0;
  for (std::size_t i = from; i < to && i < s.size(); ++i) {
    const int sign = (s[i] > 0) - (s[i] < 0);
    if (sign == 0) continue;
    if (last != 0 && sign != last) ++changes;
    last = sign;
  }
  return changes;
}

}  // namespace klovix::testing
