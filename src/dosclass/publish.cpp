#include "dosclass/publish.h"

#include "dos/dos.h"
#include "dosclass/primitives.h"

PublishOutcome publish_file(BufferedFile& file, const char* path,
                            const std::function<bool()>& checks) {
  PublishOutcome out;
  const auto failed = [&out](PublishStep step) {
    out.failed = step;
    out.reason = last_error_reason();
    return out;
  };
  if (file.flush() != 0) return failed(PublishStep::WRITING);
  // The host may hold writes back until the commit: a disk that fills up
  // then is a failure of the writing as much as of the commit.
  if (file.commit() != 0) return failed(PublishStep::COMMITTING);
  if (!checks()) {
    out.failed = PublishStep::CHECKS;
    return out;
  }
  if (file.nameNew(path) != 0) return failed(PublishStep::NAMING);
  if (handle_commit_directory(path) != 0) {
    failed(PublishStep::COMMITTING_DIRECTORY);
  } else {
    if (dos::services().shortfalls(file.stream().handle, out.shortfalls).carry) {
      out.shortfalls = {};
    }
    if (file.close() == 0) return out;
    failed(PublishStep::CLOSING);
  }
  file.closeIfOpen();
  if (handle_delete(path) != 0) out.removal_failure = last_error_reason();
  return out;
}
