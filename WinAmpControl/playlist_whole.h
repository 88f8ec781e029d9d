// The playlist scan over a whole buffer, for the tests, fuzz targets and
// benchmarks; the DLL reads files block by block and does not link this.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// True with *entry set when the buffer holds entry n (counted from 1);
// false with *entry unchanged otherwise. `utf8_file`: a UTF-8 byte-order
// mark first is skipped, as in winamp.m3u8.
bool FindPlaylistEntry(const char* data, size_t size, int32_t n, std::string* entry, bool utf8_file = false);
