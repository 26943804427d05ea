// Refuses a source layout that the conversion run could not walk safely, or
// that would give users records they cannot log in with.
#pragma once

#include <cstddef>

// True when the loaded layout numbers and source field table can be used.
// Otherwise `reason` receives what is wrong, NUL-terminated.
bool check_source_layout(char* reason, std::size_t room);
