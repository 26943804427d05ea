/*
 * Maps an errno value to a DOS code through one switch, where the calling service matters only for
 * errors with two readings; a separate test picks out the errors that mean no room.
 */
#include "dos/posix/errno_to_dos.h"

#include <cerrno>

namespace dos::posix {

std::uint16_t dos_error_for_errno(int err, Function function) {
  switch (err) {
    case ENOENT:
      return ERR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ERR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return ERR_ACCESS_DENIED;
    case EEXIST:
      return ERR_FILE_EXISTS;
    case EMFILE:
    case ENFILE:
      return ERR_TOO_MANY_OPEN_FILES;
    case EBADF:
      return ERR_INVALID_HANDLE;
    case EINVAL:
      return ERR_INVALID_FUNCTION;
    case EXDEV:
      return ERR_NOT_SAME_DEVICE;
    // Making or renaming an entry gives ERR_CANNOT_MAKE; ENOSPC under Function::Commit gives
    // ERR_GENERAL_FAILURE.
    case ENOSPC:
    case EDQUOT:
    case EMLINK:
      return function == Function::Create || function == Function::CreateNew ||
                     function == Function::CreateTemporary || function == Function::Rename
                 ? ERR_CANNOT_MAKE
                 : ERR_GENERAL_FAILURE;
    case EIO:
      // What a DOS program sees once the critical-error handling fails a call.
      return ERR_FAIL_ON_INT24;
    case ENOMEM:
      return ERR_NOT_ENOUGH_MEMORY;
    case ENOLCK:
      return ERR_SHARING_BUFFER_EXCEEDED;
    case EAGAIN:
      return function == Function::Open || function == Function::Create ? ERR_SHARING_VIOLATION
                                                                        : ERR_LOCK_VIOLATION;
    // Zero lands here too, so success must be ruled out first, as PosixServices::release does.
    default:
      return ERR_GENERAL_FAILURE;
  }
}

// Past the process's size limit EFBIG arrives only because the PosixServices constructor ignores
// SIGXFSZ, whose default action ends the process.
bool disk_full(int err) {
  return err == ENOSPC || err == EDQUOT || err == EFBIG;
}

}  // namespace dos::posix
