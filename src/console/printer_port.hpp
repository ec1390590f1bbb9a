#pragma once

#include <string_view>

namespace klovix {

// What a printer backend says about its destination or about a printout it
// was handed. Backends never throw; the console turns every status but Ok
// into the matching failure code.
enum class PrinterStatus {
  Ok,
  NotReady,      // the device is there but cannot take output now (code 24)
  WriteFailure,  // no device, a device that refuses output, a failed write (code 25)
  OutOfPaper,    // the device reports that it has no paper (code 27)
};

// The printer of a backend: a print queue, a device or a file. All calls come
// from the program's one thread, and none throws.
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;

  // Whether the destination would take a printout now. Called when a
  // printout begins, before anything of it is collected, so that a missing
  // printer is reported at once. May block on reaching the destination (a
  // print server), for a bounded time.
  virtual PrinterStatus check() = 0;

  // Hands over one whole printout as one job named `title`. `bytes` are the
  // printed lines exactly as they go to paper, CR LF after each. Called once
  // per printout, when it ends; Ok means the destination has taken all of it.
  // May block while the bytes are written or uploaded, for a bounded time.
  virtual PrinterStatus submit(std::string_view title, std::string_view bytes) = 0;
};

}  // namespace klovix
