/*
 * Turns the command line into a teacher's command or a console session, and its outcome into the
 * exit status. A teacher's command branches off before any settings are read. Otherwise settings,
 * devices and console are built in that order, and the shell runs on them until it returns or
 * until ProgramEnd or TrapFailure carries the outcome back to main.
 */
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_list.hpp"
#include "console/console.hpp"
#include "console/failure.hpp"
#include "desktop_teacher.hpp"
#include "present/openssl/openssl_word_hasher.hpp"
#include "present/sodium/sodium_word_hasher.hpp"
#include "shell/shell.hpp"
#include "startup/desktop/devices.hpp"
#include "startup/settings.hpp"
#include "teacher/teacher_command.hpp"

namespace {

using namespace klovix;

// Every line for the user on standard error: the program's name, once, then the line.
void warn(const std::string& line) { std::cerr << "klovix: " << line << '\n'; }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const Environment environment = processEnvironment();
  // Declared before the devices opened through it, so it is destroyed after them.
  BackendModules modules(BackendModules::besideProgram(KLOVIX_MODULE_DIR_FROM_BIN));
  if (!args.empty() && isTeacherCommand(args.front()))
    return runDesktopTeacher(args, environment, modules);
  Warnings warnings(warn);
  const Settings settings = readSettings(args, environment, warnings);
  if (settings.action != StartAction::Run) return endWithoutRunning(settings.action);
  Devices devices = openDevices(settings, modules, warnings);
  if (!devices.display) return 2;
  try {
    // Words set before the shared form still open the keys.
    SodiumWordHasher argon2;
    // Takes a pointer to argon2, which therefore has to be declared first.
    OpenSslWordHasher wordHasher(&argon2);
    ConsoleDevices consoleDevices = devices.forConsole(".");
    consoleDevices.wordHasher = &wordHasher;
    Console console(consoleDevices);
    console.speech().setEngine(devices.speech.engineInUse(), devices.speech.mode);
    Shell(console, menuCommands(), settings.timeScale).run();
  } catch (const ProgramEnd& end) {
    devices.close(end.farewell, warnings);
    return end.exitStatus;
  } catch (const TrapFailure& failure) {
    // Closed before the report is added, so that the message does not land on a display still in
    // use.
    devices.close({}, warnings);
    warnings.add(failure.report());
    return 1;
  } catch (...) {
    devices.display.reset();  // the terminal back before the report of what went wrong
    throw;
  }
}
