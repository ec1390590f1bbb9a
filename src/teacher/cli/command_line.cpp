/*
 * Sorts a command's arguments into options and operands in one pass of the constructor, which
 * stops at the first problem; has and value then search what was stored. Names, values and
 * operands are views, so the argument text must outlive the object. Check problem() first, as the
 * lists are incomplete after one.
 */
#include "teacher/cli/command_line.hpp"

#include <algorithm>

namespace klovix {

CommandLine::CommandLine(std::span<const std::string_view> args,
                         std::span<const OptionSpec> known) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A lone "-" is too short to be an option and counts as an operand.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      operands_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    // Without an equals sign `equals` is npos and the name is the whole argument.
    const std::string_view name = arg.substr(0, equals);
    const auto option = std::find_if(known.begin(), known.end(),
                                     [&](const OptionSpec& s) { return s.name == name; });
    if (option == known.end()) {
      problem_ = "unknown option " + std::string(arg);
      return;
    }
    if (option->takes == OptionSpec::Takes::Nothing) {
      if (equals != std::string_view::npos) {
        problem_ = std::string(name) + " takes no value";
        return;
      }
      options_.emplace_back(name, std::string_view{});
    } else if (equals != std::string_view::npos) {
      options_.emplace_back(name, arg.substr(equals + 1));
    } else if (i + 1 < args.size()) {
      // Takes the next argument whatever it looks like: "--html --open" makes "--open" the value.
      options_.emplace_back(name, args[++i]);
    } else {
      problem_ = std::string(name) + " needs a value";
      return;
    }
  }
}

bool CommandLine::has(std::string_view option) const {
  return std::any_of(options_.begin(), options_.end(),
                     [&](const auto& given) { return given.first == option; });
}

std::optional<std::string_view> CommandLine::value(std::string_view option) const {
  for (auto it = options_.rbegin(); it != options_.rend(); ++it) {
    if (it->first == option) return it->second;
  }
  return std::nullopt;
}

}  // namespace klovix
