// Reading a real number from text, and bringing a real back to 32 bits.
#pragma once

#include <cstdint>

// The decimal real at the start of `text` (NUL-terminated) in extended
// precision: white space, an optional sign, digits with an optional decimal
// point, an optional exponent. Only decimal forms count: a hexadecimal form
// reads as its leading 0, and "inf" or "nan" as no number. No number gives 0.
long double real_text_value(const char* text);

// `value` truncated toward zero to 64 bits, keeping the low 32 bits. A value
// that does not fit in 64 signed bits (infinities included) gives the 64-bit
// integer indefinite, -2^63, whose low 32 bits are 0, the value a 387-family
// coprocessor stores for it.
std::int32_t truncate_real(long double value);
