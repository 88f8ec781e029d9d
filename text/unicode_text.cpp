/*
 * Reads text byte by byte through a cursor, then either judges it as UTF-8 or hands its code
 * points to a sink, which can stop the decoding by returning false. NextByte is the one place
 * where the cursor moves, so dropping zeros after 0xFF and moving to the next piece of a source
 * work alike for the judge and both decoders. Separate helpers trim a sequence cut at the end of a
 * buffer and choose how a character reaches the code page.
 */
#include "text_core.h"

bool NextByte(Cursor* cursor, unsigned char* byte) {
    for (;;) {
        // A piece that next_piece reports with true must hold at least one byte, since the read
        // below does not check for the end again.
        if (cursor->p == cursor->end &&
            (cursor->source == nullptr || !cursor->source->next_piece(cursor->source, &cursor->p, &cursor->end))) {
            return false;
        }
        unsigned char b = *cursor->p++;
        // after_ff lives in the cursor, so the pair is recognised even when a piece ends between
        // its bytes. It is cleared here, so FF 00 00 gives FF 00.
        if (cursor->unsynchronised && cursor->after_ff && b == 0) {
            cursor->after_ff = false;
            continue;
        }
        cursor->after_ff = b == 0xFF;
        *byte = b;
        return true;
    }
}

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
            // Text that ends inside a sequence is invalid, unless a failed read cut it short.
            if (!NextByte(cursor, &b)) return cursor->source != nullptr && cursor->source->failed;
            if (b < low || b > high) return false;
            low = 0x80;
            high = 0xBF;
        }
    }
    return true;
}

bool IsUtf8Text(const unsigned char* data, size_t size) {
    Cursor cursor = PlainCursor(data, size);
    return IsUtf8(&cursor);
}

void DecodeUtf8Points(Cursor* cursor, PointSink add, void* context) {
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
        // One byte is always read ahead, so a byte that breaks a sequence is examined again as a
        // possible start: E3 81 41 gives U+FFFD, then 'A'.
        have = NextByte(cursor, &b);
        bool valid = true;
        for (size_t i = 0; i < more; ++i) {
            if (!have || b < low || b > high) {
                valid = false;  // `b` starts the next sequence
                break;
            }
            // Each continuation byte adds six bits: E8 A1 A8 goes from 8 to 0x221 to 0x8868.
            point = (point << 6) | (b & 0x3Fu);
            low = 0x80;
            high = 0xBF;
            have = NextByte(cursor, &b);
        }
        if (!add(context, valid ? point : kReplacement)) return;
    }
}

namespace {

// The UTF-16 decoder's output: a mark is looked for until the first
// character (or mark) is given.
struct Utf16Out {
    PointSink add;
    void* context;
    bool first;
    bool Give(uint32_t point) {
        first = false;
        return add(context, point);
    }
};

}  // namespace

void DecodeUtf16Points(Cursor* cursor, bool big_endian, bool mark_decides, PointSink add, void* context) {
    Utf16Out out = {add, context, true};
    uint32_t pending_high = 0;  // a high surrogate waiting for its low one
    for (;;) {
        unsigned char b0, b1;
        if (!NextByte(cursor, &b0) || !NextByte(cursor, &b1)) break;  // an odd last byte is dropped
        uint32_t unit = big_endian ? (uint32_t{b0} << 8 | b1) : (uint32_t{b1} << 8 | b0);
        if (out.first && mark_decides && (unit == 0xFEFF || unit == 0xFFFE)) {
            // The raw first byte settles the order whatever was assumed before: FE FF is
            // big-endian, FF FE little-endian.
            big_endian = (b0 == 0xFE);
            if (!out.Give(0xFEFF)) return;
            continue;
        }
        if (unit == 0) break;
        if (pending_high != 0) {
            uint32_t high = pending_high;
            pending_high = 0;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                // D83C DF89 gives 0x10000 + 0xF000 + 0x389 = U+1F389.
                if (!out.Give(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00))) return;
                continue;
            }
            // The unit after a lone high surrogate is not consumed; it goes on to the checks below
            // and may itself start a pair.
            if (!out.Give(kReplacement)) return;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            pending_high = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            if (!out.Give(kReplacement)) return;
        } else if (!out.Give(unit)) {
            return;
        }
    }
    if (pending_high != 0) out.Give(kReplacement);
}

size_t WithoutCutSequence(const unsigned char* data, size_t size) {
    // Three bytes back are enough, because a four-byte sequence whose lead lies further back is
    // complete.
    for (size_t back = 1; back <= 3 && back <= size; ++back) {
        const unsigned char b = data[size - back];
        if (b < 0x80) return size;  // ASCII: nothing is cut
        if (b < 0xC0) continue;     // a continuation byte: look further back
        const size_t needed = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        // With 'A' and 42 three-byte characters before a lone E8, size is 128, needed 3 and back
        // 1, so 127 remains.
        return needed > back ? size - back : size;
    }
    return size;
}

size_t EncodeCharacter(const CodePage& code_page, uint32_t point, char (&bytes)[4]) {
    size_t size = code_page.encode(point, bytes);
    // Callers can count on a length from 1 to 4.
    if (size == 0 || size > sizeof(bytes)) {
        bytes[0] = '?';
        size = 1;
    }
    return size;
}

AnsiRoute RouteToAnsi(uint32_t point) {
    if (point < 0x80) return AnsiRoute::OwnByte;
    // U+FFFD and the surrogates fit in 16 bits, so they must be named here or they would reach the
    // conversion.
    if (point > 0xFFFF || point == 0xFFFD || (point >= 0xD800 && point <= 0xDFFF)) return AnsiRoute::QuestionMark;
    return AnsiRoute::Convert;
}
