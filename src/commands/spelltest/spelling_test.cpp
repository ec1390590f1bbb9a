#include "commands/spelltest/spelling_test.hpp"

#include "commands/spelltest/test_phases.hpp"

namespace klovix {

// The test discards no state at its start: it relies on the speed and the
// random seed the main menu has just prepared.
void spellingTest(Shell& shell) {
  std::optional<TestState> state = setUpTest(shell);
  if (!state) return;
  startScreen(shell);
  runDrill(shell, *state);
  const TestResult result = showResults(shell, *state);
  finishTest(shell, *state, result);
}

}  // namespace klovix
