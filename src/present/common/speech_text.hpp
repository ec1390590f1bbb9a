#pragma once

#include <string>

#include "console/speech.hpp"

namespace klovix {

// Whether the engine reads its text as SSML markup always, or only for a
// letter said by its name.
enum class MarkupAlways { No, Yes };

// The text as the speech engine reads it: UTF-8, and words in small
// letters (accented ones too) rather than the capitals of an abbreviation,
// since word lists are upper case. A letter is marked up to be said by its
// name.
std::string espeakText(const std::string& text, SpeechUnit unit, MarkupAlways markup);

}  // namespace klovix
