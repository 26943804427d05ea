#include "dos/dos.h"
#include "driver/command_line.h"

int main(int argc, char** argv) {
  // Before anything opens a file: standard handles and interrupts.
  dos::prepare_process();
  return run_tarnvale(argc, argv);
}
