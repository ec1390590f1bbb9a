#pragma once

#include "console/failure.hpp"

namespace klovix {

// The console's code for an operating-system error number met by the file
// store. Unknown numbers become DeviceIoError.
ErrorCode codeForErrno(int errnoValue);

// Throws Failure with the code for `errnoValue`.
[[noreturn]] void failWithErrno(int errnoValue);

}  // namespace klovix
