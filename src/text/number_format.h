// Whole numbers as text, byte for byte what the printf formats named below
// give, without the cost of printf. Each writes at `out` without a
// terminator and returns the number of characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "%lu" of a 32-bit value; at most 10 characters.
std::size_t format_unsigned(char* out, std::uint32_t value);

// "%ld" of a 32-bit value; at most 11 characters.
std::size_t format_decimal(char* out, std::int32_t value);

// "%02ld": a single digit gets a leading zero; at most 11 characters.
std::size_t format_two_digits(char* out, std::int32_t value);

// "%Lg" of a whole number: six significant digits, rounded to nearest with
// ties to even, exponent form from a million on, trailing zeros dropped; at
// most 12 characters.
std::size_t format_general(char* out, std::int32_t value);

// A count for people to read, its digits in groups of three: "1,234,567".
std::string grouped(std::uint64_t n);

// A count of things, grouped, with the noun it takes: "1 user", "0 users",
// "1,234 users".
std::string counted(std::uint64_t n, const char* one, const char* many);

// A byte as two hexadecimal digits, capitals: "0A".
std::string hex_byte(std::uint8_t b);
