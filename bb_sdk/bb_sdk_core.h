// Portable part of the shell interface: no windows.h, no I/O.
#pragma once
#include <cstddef>

// Tells whether a byte opens a double-byte character in the ANSI code page.
using LeadBytePredicate = bool (*)(unsigned char byte);

// Length of the folder part of a module file name, up to and including the
// last backslash or colon; 0 when it has neither. Reads at most `length`
// bytes and stops at the first zero byte. The second byte of a double-byte
// character is never taken for a separator.
size_t FolderPartLength(const char* path, size_t length, LeadBytePredicate is_lead_byte);
