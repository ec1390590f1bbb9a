#pragma once

#include <string>
#include <vector>

namespace klovix::e2e {

struct ProcessResult {
  int exitStatus = -1;  // 128 + signal number when a signal ended it
  std::string out;
  std::string err;
};

// Runs `argv` (looked up on PATH) with standard input from /dev/null and
// waits for it. `extraEnv` entries ("NAME=value") override the environment.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnv = {});

// Whether `program` can be found on PATH.
bool onPath(const std::string& program);

}  // namespace klovix::e2e
