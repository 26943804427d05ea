// File facts the tests set or check in the host's own terms.
#pragma once

#include <string>

// Marks the file read-only (no write permission; the read-only attribute).
void make_read_only(const std::string& path);
// Gives the file the hidden attribute where the host has one; on POSIX a name
// that starts with "." is what shows as hidden.
void make_hidden(const std::string& path);
// True when no account but the file's owner may use it: no group or other
// permission on POSIX; on Windows an access list that grants the owner and
// the system's own account (LocalSystem) alone.
bool private_to_owner(const std::string& path);
