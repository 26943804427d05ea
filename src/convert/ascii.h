// Letter case the way the whole program reads it: the letters a to z only;
// every other byte, those outside ASCII included, stays as it is.
#pragma once

inline char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
