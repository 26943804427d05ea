// Write leases on files only read: while a reader holds one, no other open
// of the file exists on this machine, so none can hold a region lock on it
// and the reader's transfers need not ask the host about locks.
//
// The kernel grants a write lease only while no other open of the file
// exists, and breaks it, with a signal, at the next open or truncation by
// anyone. The signal gives the lease back at once, so the other program's
// open waits no longer than that; from then on every transfer asks again.
#pragma once

#include <atomic>

namespace dos::posix::lease {

inline constexpr int SLOTS = 32;

namespace lease_detail {
// Whether the lease in each slot still holds, as far as a break seen says.
extern std::atomic<bool> held[SLOTS];
}  // namespace lease_detail

// Unblocks the break signal, whatever mask the process inherited: a break
// held back would leave the lease to the kernel's timeout, and the other
// program's locks unseen until then.
void unblock_break_signal();

// Takes a lease on `fd`, a descriptor open for reading only; the slot to ask
// `holds` about, or -1 when there is none (another open exists, the file is
// another user's, the file system is shared with other machines, ...).
// Where another open refused it, `writers` tells whether one of them may
// write the file: the kernel then refuses even a lease that other readers
// would not break, as it does for a writable mapping whose descriptor has
// long been closed.
int take(int fd, bool& writers);

// True while the lease in `slot` holds, as the kernel says at this moment:
// a lease that was broken, or taken back by the kernel while the break
// signal could not arrive, is never trusted again.
bool holds(int slot);

// False once a break has been seen here, without asking the kernel: for
// what was read while `holds` said true, so that a break since then is not
// missed.
inline bool still_held(int slot) {
  return slot >= 0 && lease_detail::held[slot].load();
}

// Before the descriptor is closed.
void give_back(int slot);

}  // namespace dos::posix::lease
