/*
 * Decides whether a file can be read or made, puts the reason in words for the user, and opens or
 * publishes it. For input, input_refusal looks at the entry before open_input opens it. For
 * output, NewOutput works in two steps: begin checks the name and makes a temporary file, and
 * finish puts that file in place under the name. Both steps ask refusal, since the directory may
 * change in between. The functions hand back a reason without the file's name; file_error adds the
 * name and the tool.
 */
#include "cli/file_access.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "dos/directory_entry.h"
#include "dos/host_path.h"
#include "dosclass/primitives.h"
#include "dosclass/publish.h"
#include "text/number_format.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* NO_ENTRY = "no file or directory has this name";

// What an entry that is no regular file is, in a sysop's words.
std::string kind_of(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory:
      return "a directory";
    case fs::file_type::fifo:
      return "a pipe";
    case fs::file_type::character:
    case fs::file_type::block:
      return "a device";
    case fs::file_type::socket:
      return "a socket";
    case fs::file_type::symlink:
      return "a link";
    default:
      return "not a regular file";
  }
}

std::string last_component(const char* path) {
  std::string name(path);
  // Takes both kinds of slash as separators, since a path may be written the DOS way or the
  // host's.
  const std::size_t at = name.find_last_of("/\\");
  return at == std::string::npos ? name : name.substr(at + 1);
}

// Whether any entry stands at the name, a link that leads nowhere included.
bool entry_at(const char* path) {
  std::string host;
  std::error_code ec;
  // symlink_status does not follow a link, which is how a dangling one counts. An entry that
  // cannot be looked at counts as present too, as its type is then not not_found.
  return dos::host_path(path, host) &&
         fs::symlink_status(host, ec).type() != fs::file_type::not_found;
}

// A file of one's own is only ever made for a name that is free. Where an
// entry to be replaced stands at `path`, the file is made for a free name
// beside it and named into `path` once the entry is removed.
std::string free_name_for(const char* path) {
  if (!entry_at(path)) return path;
  // Tries numbered endings until one is free: with out.dat and out.dat.1 taken, the result is
  // out.dat.2.
  for (unsigned n = 1;; ++n) {
    std::string candidate = std::string(path) + "." + std::to_string(n);
    if (!entry_at(candidate.c_str())) return candidate;
  }
}

// Why nothing is found at `path`: its directory, where that is missing.
std::string nothing_at(const char* path) {
  return missing_directory(path).value_or(NO_ENTRY);
}

}  // namespace

int file_error(const char* tool, const char* file, const std::string& reason) {
  const std::string line = std::string(tool) + ": " + file + ": " + reason + "\n";
  std::fputs(line.c_str(), stderr);
  return STATUS_FAILED;
}

std::optional<std::string> input_refusal(const char* path) {
  std::string host;
  if (!dos::host_path(path, host)) return nothing_at(path);
  std::error_code ec;
  // Follows links, so a link to a regular file is accepted as input.
  const fs::file_status st = fs::status(host, ec);
  switch (st.type()) {
    case fs::file_type::regular:
      return std::nullopt;
    case fs::file_type::not_found:
      // The target is missing but the link itself is there, and saying that no such file exists
      // would mislead.
      if (fs::is_symlink(fs::symlink_status(host, ec))) return "it is a link that leads nowhere";
      return nothing_at(path);
    case fs::file_type::none:
    case fs::file_type::unknown:
      return "it cannot be looked at: " + ec.message();
    default:
      return "it is " + kind_of(st.type()) + ", not a file";
  }
}

bool open_input(BufferedFile& file, const char* path, std::string& reason) {
  if (std::optional<std::string> why = input_refusal(path)) {
    reason = *why;
    return false;
  }
  file.setName(path);
  if (file.open(path, OPEN_READ | OPEN_DENYNONE) != 0) {
    reason = "it cannot be opened: " + last_error_reason();
    return false;
  }
  return true;
}

std::string size_failure(const char* path) {
  // Fetched before the file system is asked again below, so that it still tells of the call that
  // failed.
  const std::string layer = last_error_reason();
  std::string host;
  std::error_code ec;
  if (dos::host_path(path, host)) {
    const std::uintmax_t size = fs::file_size(host, ec);
    // 0x80000000 is 2147483648, one more than a signed 32-bit size can hold.
    if (!ec && size >= 0x80000000u) {
      return "it is " + counted(size, "byte", "bytes") +
             " long; files of 2 GiB or more are not read";
    }
  }
  return "its size cannot be read: " + layer;
}

bool same_file(const char* a, const char* b) {
  std::string host_a, host_b;
  std::error_code ec;
  // Compares the entries and not the spelling, so two names that lead to one file are equal. If
  // either name cannot be resolved, the answer is false.
  return dos::host_path(a, host_a) && dos::host_path(b, host_b) &&
         fs::equivalent(host_a, host_b, ec);
}

std::string load_failure_reason(const LoadFailure& why) {
  const LoadFailureText text = load_failure_text(why);
  switch (why.kind) {
    case LoadFailure::Kind::OPEN:
      return "it cannot be opened: " + text.reason;
    case LoadFailure::Kind::READ:
      return "reading " + text.reason;
    default:
      return text.reason;
  }
}

std::optional<std::string> NewOutput::refusal() const {
  if (dos::has_wildcards(last_component(path_))) return "a name with * or ? cannot be made";
  std::string host;
  std::error_code ec;
  const bool found = dos::host_path(path_, host);
  const fs::path directory = fs::path(host).parent_path();
  // A bare file name has an empty parent, which stands for the current directory.
  if (!found || !fs::is_directory(directory.empty() ? fs::path(".") : directory, ec)) {
    return missing_directory(path_).value_or("its directory does not exist");
  }
  // Looks at the link itself and not at its target, so a link is judged, and later removed, as a
  // link.
  const fs::file_status st = fs::symlink_status(host, ec);
  switch (st.type()) {
    case fs::file_type::not_found:
      return std::nullopt;
    case fs::file_type::none:
    case fs::file_type::unknown:
      return "it cannot be looked at: " + ec.message();
    case fs::file_type::regular:
    case fs::file_type::symlink:
      if (may_replace_) return std::nullopt;
      return "it exists already; give --force to replace it";
    default:
      return "it is " + kind_of(st.type()) + "; only a file or a link is ever replaced";
  }
}

bool NewOutput::begin(const char* path, bool may_replace, std::string& reason) {
  // Set before refusal is called, which reads both. Only the pointer is kept, so the caller's text
  // must stay alive until finish is done.
  path_ = path;
  may_replace_ = may_replace;
  replaced_ = false;
  if (std::optional<std::string> why = refusal()) {
    reason = *why;
    return false;
  }
  file_.setName(path);
  const std::string made_for = free_name_for(path);
  // Nothing at `path` is touched yet: the entry to be replaced stays until finish.
  if (file_.createTemporary(made_for.c_str(), OPEN_WRITE | OPEN_DENYALL) != 0) {
    reason = "no file can be made beside it: " + last_error_reason();
    return false;
  }
  return true;
}

bool NewOutput::finish(std::string& reason) {
  // publish_file runs these checks as one of its steps; when they return false it reports CHECKS,
  // and `reason` is already filled in.
  const PublishOutcome out = publish_file(file_, path_, [&] {
    // What is at the name now, not at the start, decides.
    if (std::optional<std::string> why = refusal()) {
      reason = *why;
      return false;
    }
    if (entry_at(path_)) {
      // The old entry has to go before the new file can take its name.
      if (handle_delete(path_) != 0) {
        reason = "removing the file it replaces: " + last_error_reason();
        return false;
      }
      replaced_ = true;
    }
    return true;
  });
  if (out.failed == PublishStep::NONE) return true;
  if (out.failed == PublishStep::CHECKS) return false;
  // What was being done at each step, in the order of PublishStep.
  static const char* const DOING[] = {"",
                                      "writing it: ",
                                      "committing it: ",
                                      "",
                                      "naming it: ",
                                      "committing its directory: ",
                                      "closing it: "};
  const char* doing = DOING[static_cast<int>(out.failed)];
  reason = doing + out.reason;
  // Past the removal there is no way back, so a naming that fails after it must also tell the user
  // that the old file is lost.
  if (out.failed == PublishStep::NAMING && replaced_) {
    reason += "; the file it was to replace is gone";
  }
  return false;
}
