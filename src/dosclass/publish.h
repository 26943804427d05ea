// The last steps of a file of one's own that appears at its name whole or
// not at all, in the order the host needs: what its buffer holds is written,
// the file committed to the disk, the caller's own checks made, the file
// named (never over an entry that appeared meanwhile), the directory
// committed, the file closed. A file already named is removed again when a
// later step fails.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dos/dos.h"
#include "dosclass/file_object.h"

enum class PublishStep : std::uint8_t {
  NONE,                  // published
  WRITING,               // writing out the buffer
  COMMITTING,            // committing the file
  CHECKS,                // the caller's checks said no
  NAMING,                // naming the file
  COMMITTING_DIRECTORY,  // committing the directory after the naming
  CLOSING,               // closing the named file
};

struct PublishOutcome {
  PublishStep failed = PublishStep::NONE;
  std::string reason;  // the file layer's, at the step that failed
  // Why the named file could not be removed again; empty when it was, or
  // when it was never named.
  std::string removal_failure;
  // What the host could not make sure of for the file, asked while its
  // handle still named it: a commit the file system cannot make.
  dos::Shortfalls shortfalls;
};

// `checks` runs after the commit and before the naming; false stops there,
// the caller having said why.
PublishOutcome publish_file(BufferedFile& file, const char* path,
                            const std::function<bool()>& checks);
