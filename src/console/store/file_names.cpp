/*
 * Decides which names the store accepts and brings them to one upper-case form. storeName does the
 * checking for both callers: checkedStoreName turns a refusal into a Failure, and isStoreName
 * compares the result with the name it was given.
 */
#include "console/store/file_names.hpp"

#include "console/failure.hpp"

namespace klovix {
namespace {

constexpr std::size_t kMaxBaseChars = 8;
constexpr std::size_t kMaxExtensionChars = 3;
constexpr std::string_view kForbidden = "\"+,:;<=>[]|/\\";

bool isAllowedChar(char c, Wildcards wildcards) {
  // As a signed char, bytes from 128 up would be negative and be refused as control bytes.
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 32) return false;
  if (kForbidden.find(c) != std::string_view::npos) return false;
  if (c == '*' || c == '?') return wildcards == Wildcards::Allowed;
  return true;
}

bool isAllowedPart(std::string_view part, Wildcards wildcards) {
  for (char c : part) {
    // The split is at the first dot, so a second one, as in "A.B.C", lands in the extension and is
    // refused here.
    if (c == '.' || !isAllowedChar(c, wildcards)) return false;
  }
  return true;
}

}  // namespace

NameParts splitName(std::string_view name) {
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::optional<std::string> storeName(std::string_view name, Wildcards wildcards) {
  // The parts are views into this string, so it must outlive them.
  const std::string upper = upperCase(name);
  const NameParts parts = splitName(upper);
  if (parts.base.empty() || parts.base.size() > kMaxBaseChars) return std::nullopt;
  if (parts.extension.size() > kMaxExtensionChars) return std::nullopt;
  if (!isAllowedPart(parts.base, wildcards) || !isAllowedPart(parts.extension, wildcards)) {
    return std::nullopt;
  }
  if (parts.extension.empty()) return std::string(parts.base);
  return upper;
}

std::string checkedStoreName(std::string_view name, Wildcards wildcards) {
  if (name.empty()) throw Failure{ErrorCode::BadFileNameOrNumber};
  auto checked = storeName(name, wildcards);
  if (!checked) throw Failure{ErrorCode::BadFileName};
  return *checked;
}

bool isStoreName(std::string_view diskName) {
  const auto checked = storeName(diskName, Wildcards::Refused);
  // "week1.fil" and "WEEK1." both pass storeName but come back changed, so neither counts.
  return checked && *checked == diskName;
}

}  // namespace klovix
