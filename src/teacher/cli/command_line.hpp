#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace klovix {

// An option a teacher's command knows, e.g. {"--html", Takes::Value}.
struct OptionSpec {
  enum class Takes { Nothing, Value };
  std::string_view name;
  Takes takes = Takes::Nothing;
};

// The arguments of one command: options in any place ("--html FILE" or
// "--html=FILE"), "--" ending them, the rest operands in order.
class CommandLine {
 public:
  CommandLine(std::span<const std::string_view> args, std::span<const OptionSpec> known);

  // Why the arguments cannot be used (an unknown option, a missing value),
  // or empty.
  const std::string& problem() const { return problem_; }
  bool has(std::string_view option) const;
  // The value of the option given last, or nothing.
  std::optional<std::string_view> value(std::string_view option) const;
  const std::vector<std::string_view>& operands() const { return operands_; }

 private:
  std::vector<std::pair<std::string_view, std::string_view>> options_;
  std::vector<std::string_view> operands_;
  std::string problem_;
};

}  // namespace klovix
