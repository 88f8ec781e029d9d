#include "tag_text.h"

#include <cstring>

#include "tag_readers.h"

// The run a cursor takes its pieces from: `left` bytes of the value still in
// the run.
struct CursorSource {
    const ByteRun* run;
    uint64_t left;
    bool failed;
    unsigned char piece[512];
};

namespace {

// A byte-order mark at the start of a value is no text.
bool AddFirstPoint(TagText* text, uint32_t point, bool* first);

// The cursor's next piece from its source; false at the value's end or
// when the read fails.
bool NextPiece(Cursor* cursor) {
    CursorSource* source = cursor->source;
    if (source == nullptr || source->left == 0) return false;
    const size_t size = source->left < sizeof(source->piece) ? static_cast<size_t>(source->left) : sizeof(source->piece);
    if (!source->run->read(source->run->context, source->piece, size)) {
        source->failed = true;
        source->left = 0;
        return false;
    }
    source->left -= size;
    cursor->p = source->piece;
    cursor->end = source->piece + size;
    return true;
}

}  // namespace

bool NextByte(Cursor* cursor, unsigned char* byte) {
    for (;;) {
        if (cursor->p == cursor->end && !NextPiece(cursor)) return false;
        unsigned char b = *cursor->p++;
        if (cursor->unsynchronised && cursor->after_ff && b == 0) {
            cursor->after_ff = false;
            continue;
        }
        cursor->after_ff = b == 0xFF;
        *byte = b;
        return true;
    }
}

bool AddPoint(TagText* text, uint32_t point) {
    if (text->count >= kTagFieldLimit) return false;
    if (point < 32) point = ' ';
    if (point == ' ' && text->count == 0) return true;  // leading blanks are dropped
    text->points[text->count++] = point;
    return true;
}

namespace {

bool AddFirstPoint(TagText* text, uint32_t point, bool* first) {
    bool was_first = *first;
    *first = false;
    if (was_first && point == 0xFEFF) return true;
    return AddPoint(text, point);
}

// Whether the bytes are UTF-8 throughout, up to a zero byte or the end.
// A read that fails ends the judgement: what was read is judged.
bool IsUtf8(Cursor* cursor) {
    unsigned char b;
    while (NextByte(cursor, &b) && b != 0) {
        size_t more;
        unsigned char low = 0x80, high = 0xBF;
        if (b < 0x80) {
            more = 0;
        } else if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        for (size_t k = 0; k < more; ++k) {
            if (!NextByte(cursor, &b)) return cursor->source != nullptr && cursor->source->failed;
            if (b < low || b > high) return false;
            low = 0x80;
            high = 0xBF;
        }
    }
    return true;
}

void Decode(Cursor* cursor, TextEncoding encoding, TagText* text) {
    switch (encoding) {
    case TextEncoding::Latin1: DecodeLatin1(cursor, text); break;
    case TextEncoding::Utf8: DecodeUtf8(cursor, text); break;
    case TextEncoding::Utf16Le: DecodeUtf16(cursor, text, false, false); break;
    case TextEncoding::Utf16Be: DecodeUtf16(cursor, text, true, false); break;
    case TextEncoding::Utf8OrCodePage: break;
    }
}

}  // namespace

bool IsUtf8Text(const unsigned char* data, size_t size) {
    Cursor cursor = PlainCursor(data, size);
    return IsUtf8(&cursor);
}

void DecodeLatin1(Cursor* cursor, TagText* text) {
    unsigned char b;
    while (NextByte(cursor, &b) && b != 0) {
        if (!AddPoint(text, b)) return;
    }
}

// UTF-8; each maximal invalid subpart of a sequence gives one U+FFFD.
void DecodeUtf8Points(Cursor* cursor, bool (*add)(void* context, uint32_t point), void* context) {
    unsigned char b;
    bool have = NextByte(cursor, &b);
    while (have && b != 0) {
        uint32_t point;
        size_t more;
        unsigned char low = 0x80, high = 0xBF;  // range of the second byte
        if (b < 0x80) {
            point = b;
            more = 0;
        } else if (b >= 0xC2 && b <= 0xDF) {
            point = b & 0x1Fu;
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            point = b & 0x0Fu;
            more = 2;
            if (b == 0xE0) low = 0xA0;   // no overlong forms
            if (b == 0xED) high = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            point = b & 0x07u;
            more = 3;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        } else {
            if (!add(context, kReplacement)) return;
            have = NextByte(cursor, &b);
            continue;
        }
        have = NextByte(cursor, &b);
        bool valid = true;
        for (size_t i = 0; i < more; ++i) {
            if (!have || b < low || b > high) {
                valid = false;  // `b` starts the next sequence
                break;
            }
            point = (point << 6) | (b & 0x3Fu);
            low = 0x80;
            high = 0xBF;
            have = NextByte(cursor, &b);
        }
        if (!add(context, valid ? point : kReplacement)) return;
    }
}

namespace {

struct FieldSink {
    TagText* text;
    bool first;
};

bool AddToField(void* context, uint32_t point) {
    auto* sink = static_cast<FieldSink*>(context);
    return AddFirstPoint(sink->text, point, &sink->first);
}

}  // namespace

void DecodeUtf8(Cursor* cursor, TagText* text) {
    FieldSink sink = {text, true};
    DecodeUtf8Points(cursor, AddToField, &sink);
}

// UTF-16 in the given byte order, or the one its byte-order mark gives
// (little-endian without one, as most writers of encoding 1 do).
void DecodeUtf16(Cursor* cursor, TagText* text, bool big_endian, bool mark_decides) {
    bool first = true;
    uint32_t pending_high = 0;  // a high surrogate waiting for its low one
    for (;;) {
        unsigned char b0, b1;
        if (!NextByte(cursor, &b0) || !NextByte(cursor, &b1)) break;  // an odd last byte is dropped
        uint32_t unit = big_endian ? (uint32_t{b0} << 8 | b1) : (uint32_t{b1} << 8 | b0);
        if (first && mark_decides && (unit == 0xFEFF || unit == 0xFFFE)) {
            big_endian = (b0 == 0xFE);
            first = false;
            continue;
        }
        if (unit == 0) break;
        if (pending_high != 0) {
            uint32_t high = pending_high;
            pending_high = 0;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                if (!AddFirstPoint(text, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00), &first)) return;
                continue;
            }
            if (!AddFirstPoint(text, kReplacement, &first)) return;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            pending_high = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            if (!AddFirstPoint(text, kReplacement, &first)) return;
        } else if (!AddFirstPoint(text, unit, &first)) {
            return;
        }
    }
    if (pending_high != 0) AddFirstPoint(text, kReplacement, &first);
}


bool ReadRunText(const ByteRun& run, uint64_t size, TextEncoding encoding, TagText* text) {
    text->count = 0;
    text->code_page = false;
    if (!run.holds(run.context, size)) return false;  // a value past its block or packet is no value
    CursorSource source = {&run, size, false, {}};
    Cursor cursor = {nullptr, nullptr, false, false, &source};
    Decode(&cursor, encoding, text);
    if (source.failed) return false;
    return run.skip(run.context, source.left);
}

void ReadWindowText(TagWindow* window, uint64_t offset, uint64_t size, TextEncoding encoding, TagText* text) {
    FileRun file_run = {window, offset, offset + size};
    const ByteRun run = FileByteRun(&file_run);
    if (encoding != TextEncoding::Utf8OrCodePage) {
        ReadRunText(run, size, encoding, text);
        return;
    }
    CursorSource source = {&run, size, false, {}};
    Cursor cursor = {nullptr, nullptr, false, false, &source};
    const bool utf8 = IsUtf8(&cursor);
    file_run.position = offset;
    ReadRunText(run, size, utf8 ? TextEncoding::Utf8 : TextEncoding::Latin1, text);
    text->code_page = !utf8;  // byte by byte: the bytes as they are
}

void ClearTagTexts(TagTexts* texts) {
    texts->artist.count = 0;
    texts->artist.code_page = false;
    texts->title.count = 0;
    texts->title.code_page = false;
}

bool HasTagText(const TagTexts& texts) {
    return texts.artist.count > 0 || texts.title.count > 0;
}

size_t WithoutCutSequence(const unsigned char* data, size_t size) {
    for (size_t back = 1; back <= 3 && back <= size; ++back) {
        const unsigned char b = data[size - back];
        if (b < 0x80) return size;  // ASCII: nothing is cut
        if (b < 0xC0) continue;     // a continuation byte: look further back
        const size_t needed = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        return needed > back ? size - back : size;
    }
    return size;
}

bool ExtinfTitle(const char* line, size_t length, TagText* title, bool utf8) {
    static const char kPrefix[] = "#EXTINF:";
    const size_t prefix = sizeof(kPrefix) - 1;
    title->count = 0;
    title->code_page = true;
    if (length < prefix || std::memcmp(line, kPrefix, prefix) != 0) return false;
    const void* comma = std::memchr(line + prefix, ',', length - prefix);
    if (comma == nullptr) return false;
    const char* text = static_cast<const char*>(comma) + 1;
    if (utf8) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text);
        size_t size = static_cast<size_t>(line + length - text);
        // A line kept only in part may end inside a character.
        if (length >= kTitleLineLimit) size = WithoutCutSequence(bytes, size);
        if (IsUtf8Text(bytes, size)) {
            Cursor cursor = PlainCursor(bytes, size);
            title->code_page = false;
            DecodeUtf8(&cursor, title);
            return true;
        }
    }
    for (const char* p = text; p < line + length; ++p) {
        if (!AddPoint(title, static_cast<unsigned char>(*p))) break;
    }
    return true;
}
