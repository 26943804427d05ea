/*
 * Keeps the choice between a replacement Services object and the host's own, and gathers cleanup
 * failures until they are taken.
 */
#include <utility>

#include "dos/dos.h"
#include "dos/host_common.h"

namespace dos {

namespace {
Services* replacement_services = nullptr;
std::vector<std::string> cleanup_failures;
}  // namespace

void report_cleanup_failure(std::string line) {
  cleanup_failures.push_back(std::move(line));
}

std::vector<std::string> take_cleanup_failures() {
  // Empties the list, so no line is handed out twice.
  return std::exchange(cleanup_failures, {});
}

namespace services_detail {

Services* in_force = nullptr;

Services& first_services() {
  Services* s = replacement_services;
  in_force = s != nullptr ? s : &host_services();
  return *in_force;
}

}  // namespace services_detail

Services* set_services(Services* replacement) {
  Services* before = replacement_services;
  replacement_services = replacement;
  // Null leaves nothing in force until first_services() falls back to host_services().
  services_detail::in_force = replacement;
  return before;
}

}  // namespace dos
