/*
 * Folds errno values into the console's smaller set of codes; a value without a case of its own,
 * such as EINVAL, ends as DeviceIoError.
 */
#include "console/store/store_errors.hpp"

#include <cerrno>

namespace klovix {

ErrorCode codeForErrno(int errnoValue) {
  switch (errnoValue) {
    case ENOENT: return ErrorCode::FileNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ErrorCode::DiskFull;
    case EROFS:
    case ETXTBSY:
    case EBUSY: return ErrorCode::PermissionDenied;
    case EACCES:
    case EPERM:
    case EISDIR: return ErrorCode::PathFileAccessError;
    case EMFILE:
    case ENFILE: return ErrorCode::TooManyFiles;
    case ENOTDIR:
    case ENAMETOOLONG:
    // An open with O_NOFOLLOW gives ELOOP on a symbolic link, so this is the case behind
    // openRegularFile's PathNotFound.
    case ELOOP: return ErrorCode::PathNotFound;
    case ENXIO:
    case ENODEV: return ErrorCode::DeviceUnavailable;
    default: return ErrorCode::DeviceIoError;
  }
}

void failWithErrno(int errnoValue) { throw Failure{codeForErrno(errnoValue)}; }

}  // namespace klovix
