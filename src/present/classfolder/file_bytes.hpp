#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace klovix {

// What a device remembers of a file it read, without holding it: enough to
// tell whether the server's file is still the same, and where the file's
// data ends for an append.
struct FileFingerprint {
  std::uint64_t size = 0;
  std::uint64_t hash = 0;
  // Where an appended record goes, as the file store finds it: at the first
  // end mark 0x1A of the last 128 bytes, else at the end.
  std::uint64_t dataEnd = 0;
  std::uint64_t dataHash = 0;  // of the bytes before dataEnd
  bool operator==(const FileFingerprint&) const = default;
};

// The file's fingerprint, read a block at a time; none when it cannot be read.
std::optional<FileFingerprint> fingerprintOf(const std::filesystem::path& file);

// The hash of the file's first `length` bytes; none when it is shorter or
// cannot be read.
std::optional<std::uint64_t> prefixHash(const std::filesystem::path& file, std::uint64_t length);

// Whether the two files hold the same bytes.
bool sameBytes(const std::filesystem::path& a, const std::filesystem::path& b);

enum class Exactly { No, Yes };

// Whether `file` holds, from `at` on, the bytes of `source` from `from` to
// its end; with Exactly::Yes, nothing after them.
bool holdsAt(const std::filesystem::path& file, std::uint64_t at,
             const std::filesystem::path& source, std::uint64_t from, Exactly exactly);

// Writes `first`'s bytes before `firstLength`, then `second`'s from `from`
// on, to `out`; false when a file cannot be read or written.
bool joinFiles(const std::filesystem::path& first, std::uint64_t firstLength,
               const std::filesystem::path& second, std::uint64_t from,
               const std::filesystem::path& out);

}  // namespace klovix
