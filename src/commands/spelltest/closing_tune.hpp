#pragma once

#include <array>
#include <string_view>

namespace klovix {

// The tune an A+ earns, as ten texts of the music notation played in order;
// the first switches the player to background play.
inline constexpr std::array<std::string_view, 10> kClosingTune = {
    "MB",
    "L6 MN <ffffd+dfa+>cdddc",
    "L6 ML <a+",
    "L6 MN a+agggaa+aa+gfgfd",
    "L6 ML f",
    "L6 MN ffffd+dfa+>cdddc",
    "L6 ML <a+",
    "L6 MN p20a+",
    "L4 MN >cc<a+aa+",
    "<",
};

}  // namespace klovix
