// Character classes the way the whole program reads them: ASCII only; every
// byte outside ASCII is an ordinary character that no class holds.
#pragma once

// The letters a to z become capitals; every other byte stays as it is.
constexpr char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// The white space a number may begin with: blank, tab, line feed, vertical
// tab, form feed and carriage return.
constexpr bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A DOS path separates its components with either slash.
constexpr bool is_path_separator(char c) {
  return c == '\\' || c == '/';
}
