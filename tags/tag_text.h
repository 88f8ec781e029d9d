// Text decoding shared by the tag readers (portable): bytes of a value in
// the encodings tags use, into a TagText (see tags_core.h for its rules).
#pragma once
#include <cstddef>
#include <cstdint>

#include "tags_core.h"

constexpr uint32_t kReplacement = 0xFFFD;  // an invalid sequence

// The bytes of a value; with `unsynchronised` (ID3v2), a zero after each
// 0xFF is dropped on the way.
struct Cursor {
    const unsigned char* p;
    const unsigned char* end;
    bool unsynchronised;
    bool after_ff;
};

inline Cursor PlainCursor(const unsigned char* data, size_t size) {
    return Cursor{data, data + size, false, false};
}

bool NextByte(Cursor* cursor, unsigned char* byte);

// Adds one character to a field; false once the field is full.
bool AddPoint(TagText* text, uint32_t point);

// Each stops at a zero character (the end of the first value) or the end
// of the bytes, and adds to what `text` holds.
void DecodeLatin1(Cursor* cursor, TagText* text);
// Each maximal invalid subpart of a sequence gives one U+FFFD.
void DecodeUtf8(Cursor* cursor, TagText* text);
// In the given byte order, or, with `mark_decides`, the one a leading
// byte-order mark gives.
void DecodeUtf16(Cursor* cursor, TagText* text, bool big_endian, bool mark_decides);

// A value that is UTF-8 when it is valid UTF-8 and else bytes of the
// system's code page (what Windows tools write in RIFF INFO and AIFF
// text chunks). Replaces what `text` held.
void DecodeUtf8OrCodePage(const unsigned char* data, size_t size, TagText* text);
