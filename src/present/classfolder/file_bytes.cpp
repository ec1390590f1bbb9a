/*
 * Compares, fingerprints and joins files in 64 KiB blocks, so that a file's size does not decide
 * the memory used. readBlocks drives the hashing and the joining, and hashOn carries a running
 * hash from block to block. Fingerprints tell whether a file changed, while holdsAt compares the
 * bytes themselves where two files are at hand. Failures come back as an empty optional or false,
 * not as an exception from a read.
 */
#include "present/classfolder/file_bytes.hpp"

#include <algorithm>
#include <array>
#include <fstream>

namespace klovix {
namespace {

// The start value and prime of the 64-bit FNV-1a hash: each byte is xored in first, then the hash
// is multiplied.
constexpr std::uint64_t kFnvStart = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;
constexpr std::uint64_t kEndMarkReach = 128;
constexpr std::size_t kBlock = std::size_t{64} * 1024;

std::uint64_t hashOn(std::uint64_t hash, const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= static_cast<unsigned char>(data[i]);
    hash *= kFnvPrime;
  }
  return hash;
}

// Reads `in` from where it stands for `length` bytes (or to its end), each
// block handed to `take`; false on a read error or a short file when
// `length` is given.
template <typename Take>
bool readBlocks(std::ifstream& in, std::optional<std::uint64_t> length, Take take) {
  std::array<char, kBlock> block{};
  // Without a length the count is in effect endless, and the loop ends when a read brings nothing.
  std::uint64_t left = length.value_or(UINT64_MAX);
  while (left > 0) {
    const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(left, block.size()));
    in.read(block.data(), want);
    const std::streamsize got = in.gcount();
    if (got == 0) break;
    take(block.data(), static_cast<std::size_t>(got));
    left -= static_cast<std::uint64_t>(got);
  }
  // Reaching the end sets the stream's fail flag too, so only bad() counts as a read error; a
  // short file shows in what is left.
  return !in.bad() && (!length || left == 0);
}

}  // namespace

std::optional<FileFingerprint> fingerprintOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  FileFingerprint print;
  in.seekg(0, std::ios::end);
  print.size = static_cast<std::uint64_t>(in.tellg());
  print.dataEnd = print.size;
  // A file of 1000 bytes is searched from 872, so a mark found 100 bytes into the tail gives
  // dataEnd 972. A file of at most 128 bytes is searched whole.
  const std::uint64_t tailFrom = print.size > kEndMarkReach ? print.size - kEndMarkReach : 0;
  in.seekg(static_cast<std::streamoff>(tailFrom));
  std::uint64_t at = tailFrom;
  if (!readBlocks(in, print.size - tailFrom, [&](const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size && print.dataEnd == print.size; ++i, ++at)
          if (data[i] == '\x1a') print.dataEnd = at;
      }))
    return std::nullopt;
  // A fail flag left by the first pass would make the seek back to the start do nothing.
  in.clear();
  in.seekg(0);
  std::uint64_t hash = kFnvStart;
  std::uint64_t done = 0;
  // An empty file hands over no block, so the hash of no bytes has to stand here already.
  print.dataHash = kFnvStart;
  if (!readBlocks(in, print.size, [&](const char* data, std::size_t size) {
        // Picks the block that dataEnd falls in: for 70000 that is the second, from 65536, and its
        // first 4464 bytes complete the hash. On a block boundary two blocks match and give the
        // same value.
        if (done <= print.dataEnd && print.dataEnd <= done + size)
          print.dataHash = hashOn(hash, data, static_cast<std::size_t>(print.dataEnd - done));
        hash = hashOn(hash, data, size);
        done += size;
      }))
    return std::nullopt;
  print.hash = hash;
  return print;
}

std::optional<std::uint64_t> prefixHash(const std::filesystem::path& file, std::uint64_t length) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::uint64_t hash = kFnvStart;
  if (!readBlocks(in, length,
                  [&](const char* data, std::size_t size) { hash = hashOn(hash, data, size); }))
    return std::nullopt;
  return hash;
}

bool sameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  return holdsAt(a, 0, b, 0, Exactly::Yes);
}

bool holdsAt(const std::filesystem::path& file, std::uint64_t at,
             const std::filesystem::path& source, std::uint64_t from, Exactly exactly) {
  std::error_code error;
  const std::uintmax_t fileSize = std::filesystem::file_size(file, error);
  if (error) return false;
  const std::uintmax_t sourceSize = std::filesystem::file_size(source, error);
  if (error || at > fileSize || from > sourceSize) return false;
  // The checks above keep both subtractions from wrapping. With 50 bytes left in the file and 40
  // wanted, Exactly::No goes on to compare and Exactly::Yes fails at once.
  const std::uintmax_t wanted = sourceSize - from;
  if (fileSize - at < wanted || (exactly == Exactly::Yes && fileSize - at != wanted)) return false;
  std::ifstream one(file, std::ios::binary);
  std::ifstream two(source, std::ios::binary);
  one.seekg(static_cast<std::streamoff>(at));
  two.seekg(static_cast<std::streamoff>(from));
  std::array<char, kBlock> a{};
  std::array<char, kBlock> b{};
  for (std::uintmax_t left = wanted; left > 0;) {
    const auto part = static_cast<std::streamsize>(std::min<std::uintmax_t>(left, a.size()));
    one.read(a.data(), part);
    two.read(b.data(), part);
    // A file that did not open or has shrunk since delivers fewer bytes than asked and so counts
    // as different.
    if (one.gcount() != part || two.gcount() != part ||
        !std::equal(a.begin(), a.begin() + part, b.begin()))
      return false;
    left -= static_cast<std::uintmax_t>(part);
  }
  return !one.bad() && !two.bad();
}

bool joinFiles(const std::filesystem::path& first, std::uint64_t firstLength,
               const std::filesystem::path& second, std::uint64_t from,
               const std::filesystem::path& out) {
  // Emptied at once, before anything is read, so out must be neither of the two sources. After a
  // failure it may hold part of the result.
  std::ofstream to(out, std::ios::binary | std::ios::trunc);
  std::ifstream one(first, std::ios::binary);
  std::ifstream two(second, std::ios::binary);
  if (!to || !one || !two) return false;
  const auto write = [&](const char* data, std::size_t size) {
    to.write(data, static_cast<std::streamsize>(size));
  };
  if (!readBlocks(one, firstLength, write)) return false;
  two.seekg(static_cast<std::streamoff>(from));
  if (!readBlocks(two, std::nullopt, write)) return false;
  // Writes are not checked one by one: a failed stream stays failed, and this last test reports
  // it.
  return static_cast<bool>(to.flush());
}

}  // namespace klovix
