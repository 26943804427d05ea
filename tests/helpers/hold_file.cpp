// hold-file PATH MILLISECONDS: opens PATH deny-all through the host's DOS
// services, makes PATH.held once it holds it, and keeps it that long. Exits 1
// when the open fails.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "dos/dos.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  dos::Services& dos = dos::host_services();
  dos::Reply r = dos.open(argv[1], 0x12);
  if (r.carry) return 1;
  { std::ofstream(std::string(argv[1]) + ".held") << "held"; }
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
  dos.close(static_cast<std::int16_t>(r.ax));
  return 0;
}
