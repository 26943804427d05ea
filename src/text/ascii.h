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

// A printable ASCII byte: a blank to a tilde.
constexpr bool is_ascii_text(unsigned char b) {
  return b >= 0x20 && b < 0x7F;
}

// A byte that no text of the board holds: below a blank, or DEL. Code page
// 437 has its control characters where ASCII has them.
constexpr bool is_control_byte(unsigned char b) {
  return b < 0x20 || b == 0x7F;
}

// Every letter a to z of the NUL-terminated `text` becomes a capital.
inline void ascii_upper_in_place(char* text) {
  for (; *text != '\0'; ++text)
    *text = ascii_upper(*text);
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
