#include "dos/dos.h"

namespace dos {

namespace {
Services* replacement_services = nullptr;
}

Services& services() {
  Services* s = replacement_services;
  return s != nullptr ? *s : host_services();
}

Services* set_services(Services* replacement) {
  Services* before = replacement_services;
  replacement_services = replacement;
  return before;
}

}  // namespace dos
