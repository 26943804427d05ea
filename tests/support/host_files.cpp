/*
 * Sets and checks file permissions and attributes, with one implementation for Windows and one for
 * POSIX behind the same functions.
 */
#include "support/host_files.h"

#include <filesystem>

#ifdef _WIN32
#include <windows.h>

#include <vector>
#else
#include <sys/stat.h>
#endif

void make_read_only(const std::string& path) {
  using std::filesystem::perms;
  // Replaces the whole set of permissions, so write and execute bits go too.
  std::filesystem::permissions(path, perms::owner_read | perms::group_read | perms::others_read);
}

#ifdef _WIN32

void make_hidden(const std::string& path) {
  DWORD a = ::GetFileAttributesA(path.c_str());
  // Adds the bit to the attributes already there; a file that can't be queried is left alone.
  if (a != INVALID_FILE_ATTRIBUTES) ::SetFileAttributesA(path.c_str(), a | FILE_ATTRIBUTE_HIDDEN);
}

bool private_to_owner(const std::string& path) {
  const SECURITY_INFORMATION wanted = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  // The first call only asks for the size needed.
  DWORD size = 0;
  ::GetFileSecurityA(path.c_str(), wanted, nullptr, 0, &size);
  // 64-bit elements keep the descriptor aligned, and the extra one covers the remainder: 20 bytes
  // give 3 elements, 24 bytes.
  std::vector<std::uint64_t> buffer(size / sizeof(std::uint64_t) + 1);
  auto* sd = reinterpret_cast<PSECURITY_DESCRIPTOR>(buffer.data());
  if (size == 0 || !::GetFileSecurityA(path.c_str(), wanted, sd, size, &size)) return false;
  PSID owner = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  PACL dacl = nullptr;
  if (!::GetSecurityDescriptorOwner(sd, &owner, &defaulted) || owner == nullptr ||
      !::GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted) || !present ||
      dacl == nullptr) {
    return false;  // no access list lets everyone in
  }
  // An empty list passes, since it grants nobody access.
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(dacl, i, &ace)) return false;
    auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    auto* sid = reinterpret_cast<PSID>(&allowed->SidStart);
    // The system's own account reaches every file anyway; wine lists it.
    if (!::EqualSid(sid, owner) && !::IsWellKnownSid(sid, WinLocalSystemSid)) return false;
  }
  return true;
}

#else

void make_hidden(const std::string& /*path*/) {}

// Mode 0600 leaves 0 under the mask and passes; 0640 leaves 040 and fails, as does a file that
// can't be read by stat().
bool private_to_owner(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0077) == 0;
}

#endif
