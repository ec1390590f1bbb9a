#pragma once

#include <string>
#include <string_view>

namespace klovix {

// The error codes of the console layer. Every failing console operation throws
// Failure with one of these; the trap in force decides what happens next.
enum class ErrorCode : int {
  IllegalFunctionCall = 5,
  Overflow = 6,
  DeviceTimeout = 24,
  DeviceFault = 25,
  OutOfPaper = 27,
  BadFileNameOrNumber = 52,
  FileNotFound = 53,
  FileAlreadyOpen = 55,
  DeviceIoError = 57,
  DiskFull = 61,
  InputPastEnd = 62,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

struct Failure {
  ErrorCode code;
};

// The layer's own name for a code, e.g. "File not found"; "Unprintable error" for others.
std::string_view errorName(ErrorCode code);

// Thrown to end the whole program with an exit status (Quit, Ctrl+C, a hang-up,
// the end of a headless script). Caught only by the program's entry point.
struct ProgramEnd {
  int exitStatus;
  // A last word for the user, written once the screen is given back, where
  // it stays to be read (the screen itself goes with the program).
  std::string farewell = {};
};

}  // namespace klovix
