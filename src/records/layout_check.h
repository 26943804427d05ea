// Refuses a source layout that the conversion run could not walk safely, or
// that would give users records they cannot log in with.
#pragma once

#include <cstddef>

#include "describe/source_description.h"

// True when `layout` can be used. Otherwise `reason` receives what is wrong,
// NUL-terminated.
bool check_layout(const Layout& layout, char* reason, std::size_t room);
