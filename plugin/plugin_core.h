// Portable part of the plug-in's main module: no windows.h, no I/O.
#pragma once
#include <cstddef>
#include <cstdint>

// Turns a text into a signed 32-bit integer. Accepted, after leading blanks
// (0x20 only): decimal digits with an optional sign in front, or one of the
// prefixes "$", "x", "X", "0x", "0X" followed by hexadecimal digits, whose
// 32 bits are read as a signed value. Nothing may follow the digits.
// Returns false, leaving *value alone, when the text is no number.
bool ParseInteger(const char* text, size_t length, int32_t* value);

// Same, for a zero-terminated text.
bool ParseInteger(const char* text, int32_t* value);
