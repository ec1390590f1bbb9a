#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "tmux_session.hpp"

namespace klovix::e2e {

// The steps through the program's screens that several flows share. Each
// wait returns once the last text that its screen draws is there, so that the
// rest of the screen can be read.

constexpr std::string_view kSpeedFileName = "KLOVIX10.MHZ";

// Long enough for the closing tune of an A+, which the program queues at the
// pace of the music before it writes the report record and asks for a key.
constexpr std::chrono::seconds kResultsTimeout{60};

// A speed file for 33 MHz, which takes the program from the title screen
// straight to the main menu.
WorkFile speedFile33();

// A session with the speed file in place and every pause made instant.
SessionOptions quickSession();

// Today's date as the program shows it, mm-dd-yyyy, from the local clock.
std::string todaysDate();

// Whether the text from (row, col) of the 40-column screen reads `text`.
bool text40At(const TerminalScreen& screen, int row, int col, std::string_view text);

::testing::AssertionResult waitForMainMenu(TmuxSession& session,
                                           std::chrono::milliseconds timeout = kDefaultTimeout);
// From the title screen to the main menu, with a speed file in place.
::testing::AssertionResult passTheTitle(TmuxSession& session);
// Waits for a file-name prompt's question, the whole line up to the answer,
// on whichever row the listing above it leaves it.
::testing::AssertionResult waitForNamePrompt(TmuxSession& session, std::string_view question);

// Characters typed, then Enter.
void enterLine(TmuxSession& session, std::string_view text);

// MakeFile from the main menu back to it: the name, the count and the words.
::testing::AssertionResult makeWordList(TmuxSession& session, std::string_view name,
                                        const std::vector<std::string>& words);
// ReportLog from the main menu back to it.
::testing::AssertionResult enrolStudent(TmuxSession& session, std::string_view name);
// The test from the main menu up to the start screen's key: the student's
// name and the word list.
::testing::AssertionResult startTest(TmuxSession& session, std::string_view student,
                                     std::string_view list);
// The column of the 40-column screen where the drill's answer line, "? "
// first, starts for a word of `length` characters.
int answerColumn(int length);
// The drill's answer screen for a word of `length` characters, its answer
// line still empty.
::testing::AssertionResult waitForAnswerScreen(TmuxSession& session, int length);
// Types the answer at the answer screen, waits for it to show, then Enter.
::testing::AssertionResult giveAnswer(TmuxSession& session, int length, std::string_view typed);

}  // namespace klovix::e2e
