/*
 * Checks how the program decides what to do at start from its command line, its display setting
 * and whether there is a graphical session. A table runs combinations of the three through
 * chooseStart and compares each field of the result. The remaining tests pin the exact wording of
 * two messages, the rule that detects a session, and the contents of the help and version texts.
 */
#include "present/window/presentation_choice.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace klovix {
namespace {

using Action = StartChoice::Action;
using Presentation = StartChoice::Presentation;
using WindowFailure = StartChoice::WindowFailure;

struct ChoiceCase {
  // Only views are held here, which is enough because the cases are built from string literals.
  std::vector<std::string_view> args;
  std::string_view setting;
  GraphicalSession session;
  Action action;
  Presentation presentation;
  // Quiet goes with a window that auto picked or with no window at all, Report with one asked for
  // by name.
  WindowFailure windowFailure;
  // Whether there must be any message; the wording is checked in NamesWhatItCannotUse.
  bool message;
};

constexpr auto kX = GraphicalSession::Present;
constexpr auto kNoX = GraphicalSession::Absent;

// Options are read from left to right. Of --window --terminal the later one wins, while --version
// before --bogus already settles the action, so the bad option is not reported. In the other
// order, --bogus before --help, the bad option wins. An option also overrides the setting
// completely: tv alone gives a message and falls back to auto, but tv with --window gives none.
TEST(ChooseStart, FollowsOptionsThenSettingThenSession) {
  const ChoiceCase cases[] = {
      // auto: a window in a graphical session, quietly given up without one.
      {{}, "", kX, Action::Run, Presentation::Window, WindowFailure::Quiet, false},
      {{}, "auto", kNoX, Action::Run, Presentation::Terminal, WindowFailure::Quiet, false},
      {{}, "terminal", kX, Action::Run, Presentation::Terminal, WindowFailure::Quiet, false},
      // A window asked for is tried even outside a session, and its failure told.
      {{}, "window", kNoX, Action::Run, Presentation::Window, WindowFailure::Report, false},
      {{}, "tv", kNoX, Action::Run, Presentation::Terminal, WindowFailure::Quiet, true},
      {{"--terminal"},
       "window",
       kX,
       Action::Run,
       Presentation::Terminal,
       WindowFailure::Quiet,
       false},
      {{"--window"},
       "terminal",
       kNoX,
       Action::Run,
       Presentation::Window,
       WindowFailure::Report,
       false},
      {{"--window"}, "tv", kX, Action::Run, Presentation::Window, WindowFailure::Report, false},
      {{"--window", "--terminal"},
       "",
       kX,
       Action::Run,
       Presentation::Terminal,
       WindowFailure::Quiet,
       false},
      {{"--terminal", "--help"},
       "",
       kX,
       Action::ShowHelp,
       Presentation::Terminal,
       WindowFailure::Quiet,
       false},
      {{"--version", "--bogus"},
       "",
       kX,
       Action::ShowVersion,
       Presentation::Terminal,
       WindowFailure::Quiet,
       false},
      {{"--bogus", "--help"},
       "",
       kX,
       Action::BadOption,
       Presentation::Terminal,
       WindowFailure::Quiet,
       true},
      {{"window"}, "", kX, Action::BadOption, Presentation::Terminal, WindowFailure::Quiet, true},
  };
  for (const ChoiceCase& c : cases) {
    const StartChoice choice = chooseStart(c.args, c.setting, c.session);
    // The label names the inputs, since all the cases share these four checks and a failure would
    // not tell which one it was.
    std::string label = "setting '" + std::string(c.setting) + "', args";
    for (std::string_view a : c.args) label += " " + std::string(a);
    EXPECT_EQ(choice.action, c.action) << label;
    EXPECT_EQ(choice.presentation, c.presentation) << label;
    EXPECT_EQ(choice.windowFailure, c.windowFailure) << label;
    EXPECT_EQ(!choice.message.empty(), c.message) << label << ": " << choice.message;
  }
}

TEST(ChooseStart, NamesWhatItCannotUse) {
  const std::vector<std::string_view> none;
  // The unknown value is quoted back, and the start goes on as with auto; an unknown option ends
  // in BadOption instead.
  EXPECT_EQ(chooseStart(none, "tv", kX).message, "KLOVIX_DISPLAY: unknown setting tv, using auto");
  const std::vector<std::string_view> bad = {"-x"};
  EXPECT_EQ(chooseStart(bad, "", kX).message,
            "unknown option -x (klovix --help lists the options)");
}

// An empty variable counts the same as one that is not set, and either of the two displays is
// enough by itself.
TEST(GraphicalSessionFrom, NeedsADisplayThatIsSet) {
  EXPECT_EQ(graphicalSessionFrom(nullptr, nullptr), kNoX);
  EXPECT_EQ(graphicalSessionFrom("", ""), kNoX);
  EXPECT_EQ(graphicalSessionFrom(":0", nullptr), kX);
  EXPECT_EQ(graphicalSessionFrom(nullptr, "wayland-0"), kX);
}

TEST(HelpText, ListsTheOptionsAndSettings) {
  for (const char* word :
       {"--terminal", "--window", "--help", "--version", "KLOVIX_DISPLAY", "KLOVIX_SOUND",
        "KLOVIX_PRINTER", "KLOVIX_TIME_SCALE", "klovix import", "klovix class", "klovix student"}) {
    // Only the presence of each word is checked, so the help can be reworded freely as long as it
    // still names them all.
    EXPECT_NE(helpText().find(word), std::string_view::npos) << word;
  }
  EXPECT_EQ(versionText(), "klovix 1.0\n");
}

}  // namespace
}  // namespace klovix
