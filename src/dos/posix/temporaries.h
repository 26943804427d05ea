// How the POSIX host makes the files of its own, for tests of both ways.
#pragma once

namespace dos::posix {

// When on, a file of the stand-in's own always gets a hidden name, as on a
// file system without unnamed files.
void use_named_temporaries_only(bool on);

}  // namespace dos::posix
