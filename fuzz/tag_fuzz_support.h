// What the tag fuzz targets share: the track file as bytes in memory (a read
// past its end aborts), a double-byte code page for the captions, and the
// bounds every field must keep.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "menus/menus_core.h"
#include "tags/tags_core.h"

namespace fuzzing {

struct File {
    const unsigned char* bytes;
    size_t size;
    int reads;
    uint64_t asked;
};

inline size_t Read(void* context, uint64_t offset, unsigned char* buffer, size_t size) {
    auto* file = static_cast<File*>(context);
    ++file->reads;
    file->asked += size;
    if (offset > file->size) std::abort();  // the readers never ask past the end
    size_t got = file->size - offset < size ? static_cast<size_t>(file->size - offset) : size;
    std::memcpy(buffer, file->bytes + offset, got);
    return got;
}

// One byte per character below 256, two above, "?" beyond 16 bits.
inline size_t Encode(uint32_t point, char (&bytes)[4]) {
    if (point > 0xFFFF) {
        bytes[0] = '?';
        return 1;
    }
    if (point >= 0x100) {
        bytes[0] = static_cast<char>(0x81 + (point >> 12));
        bytes[1] = static_cast<char>(0x40 | (point & 0x3F));  // a trail byte is never a blank
        return 2;
    }
    bytes[0] = static_cast<char>(point);
    return 1;
}

// Bytes 0x81 to 0x9F begin a double-byte character, as in code page 932.
inline bool IsLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0x9F;
}

const CodePage kCodePage = {Encode, IsLeadByte, false};

// At most 128 characters, no leading blank, no control character; a
// character of the code page is one byte.
inline void CheckField(const TagText& text) {
    if (text.count > kTagFieldLimit) std::abort();
    if (text.count > 0 && text.points[0] == ' ') std::abort();
    for (size_t i = 0; i < text.count; ++i) {
        if (text.points[i] < 32 || text.points[i] > (text.code_page ? 0xFFu : 0x10FFFFu)) std::abort();
    }
}

}  // namespace fuzzing
