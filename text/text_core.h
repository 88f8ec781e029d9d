// Text in the encodings the plug-in meets (portable: no windows.h, no I/O):
// UTF-8 and UTF-16 decoded into code points and judged, and characters
// turned into the system's code page, "?" for one it lacks. The tag
// readers, the captions and the track names use it; none of it knows a tag.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kReplacement = 0xFFFD;  // an invalid sequence

// ---- Bytes of text ------------------------------------------------------------

// Where a cursor's bytes come from a piece at a time (a value read from a
// file in pieces): `next_piece` points *p and *end at the next piece; false
// at the value's end, and when the read fails (then `failed` is set).
struct TextSource {
    bool (*next_piece)(TextSource* source, const unsigned char** p, const unsigned char** end);
    bool failed;
};

// The bytes of a text; with `unsynchronised` (ID3v2), a zero after each
// 0xFF is dropped on the way. With a `source`, the bytes come from it as the
// cursor reaches the end of the last piece.
struct Cursor {
    const unsigned char* p;
    const unsigned char* end;
    bool unsynchronised;
    bool after_ff;
    TextSource* source;
};

inline Cursor PlainCursor(const unsigned char* data, size_t size) {
    return Cursor{data, data + size, false, false, nullptr};
}

bool NextByte(Cursor* cursor, unsigned char* byte);

// ---- Unicode ------------------------------------------------------------------

// A character decoded: `add` takes it; false stops the decoding.
using PointSink = bool (*)(void* context, uint32_t point);

// UTF-8 up to a zero byte or the end, each character to `add` as it is;
// each maximal invalid subpart of a sequence gives one U+FFFD.
void DecodeUtf8Points(Cursor* cursor, PointSink add, void* context);

// UTF-16 up to a zero unit or the end (an odd last byte is dropped), in the
// given byte order, or, with `mark_decides`, the one a leading byte-order
// mark gives (that mark is given as U+FEFF, whichever order it was in). A
// surrogate without its other half gives one U+FFFD.
void DecodeUtf16Points(Cursor* cursor, bool big_endian, bool mark_decides, PointSink add, void* context);

// Whether the bytes are UTF-8 throughout, up to a zero byte or the end: no
// invalid or cut sequence, no overlong form, surrogate or code point above
// U+10FFFF. A read of the source that fails ends the judgement: what was
// read is judged.
bool IsUtf8(Cursor* cursor);
bool IsUtf8Text(const unsigned char* data, size_t size);

// `size` less the bytes of a UTF-8 sequence that the end cuts short.
size_t WithoutCutSequence(const unsigned char* data, size_t size);

// ---- The system's code page ------------------------------------------------------

// Writes one character in the system's code page into `bytes` and gives how
// many bytes it took (1 to 4); a character the code page lacks is one "?".
using CharacterEncoder = size_t (*)(uint32_t point, char (&bytes)[4]);

// The system's code page as text needs it: Unicode characters encoded one
// by one, which bytes begin a double-byte character, and whether it is
// UTF-8 (65001), whose characters take one to four bytes.
struct CodePage {
    CharacterEncoder encode;
    bool (*is_lead_byte)(unsigned char byte);
    bool utf8;
};

// One character in the code page: what the encoder gives, "?" where it
// gives nothing usable (no bytes, or more than 4).
size_t EncodeCharacter(const CodePage& code_page, uint32_t point, char (&bytes)[4]);

// How a character goes into the system's ANSI code page: below U+0080 it is
// its own byte in every one; beyond 16 bits (no ANSI code page has such a
// character), a surrogate's code point and U+FFFD (an invalid sequence) it
// is "?"; any other is the system's conversion.
enum class AnsiRoute { OwnByte, QuestionMark, Convert };
AnsiRoute RouteToAnsi(uint32_t point);
