// The process around the POSIX host: what an interrupt removes and says.
#pragma once

#include <signal.h>

#include <string>

namespace dos::posix {

// Holds the interrupts off while it lives, so that what the handler reads
// is never half written.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t before_;
};

// Files of the stand-in's own under a hidden name, for the interrupt
// handler to remove: the slot, or -1 when none is free. Only with the
// interrupts held.
int keep_hidden_name(const std::string& path);
void forget_hidden_name(int slot);

}  // namespace dos::posix
