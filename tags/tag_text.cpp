/*
 * Turns the bytes of a tag value into the characters of a caption field. A value is pulled in
 * pieces from a byte run through a cursor, a decoder picked by encoding takes characters from the
 * cursor, and AddPoint applies the field's rules to each one. ReadRunText does this for one value
 * and leaves the run just past it; ReadWindowText builds on it for a value at a file offset, first
 * settling whether undeclared text is UTF-8. ExtinfTitle fills a field from a playlist line
 * already in memory.
 */
#include "tag_text.h"

#include <cstring>

#include "tag_readers.h"

namespace {

// The run a cursor takes a value's pieces from: `left` bytes of the value
// still in the run.
struct CursorSource {
    // NextPiece casts the TextSource pointer back to the whole CursorSource, which holds only
    // while this member stays first.
    TextSource text;  // first: the cursor sees this
    const ByteRun* run;
    uint64_t left;
    unsigned char piece[512];
};

bool NextPiece(TextSource* text, const unsigned char** p, const unsigned char** end) {
    auto* source = reinterpret_cast<CursorSource*>(text);
    if (source->left == 0) return false;
    // A value of 1200 bytes comes as pieces of 512, 512 and 176.
    const size_t size = source->left < sizeof(source->piece) ? static_cast<size_t>(source->left) : sizeof(source->piece);
    if (!source->run->read(source->run->context, source->piece, size)) {
        source->text.failed = true;
        source->left = 0;
        return false;
    }
    source->left -= size;
    *p = source->piece;
    *end = source->piece + size;
    return true;
}

// Keeps a pointer to the run, so the run must outlive the source.
CursorSource SourceOf(const ByteRun& run, uint64_t size) {
    return CursorSource{{NextPiece, false}, &run, size, {}};
}

}  // namespace

bool AddPoint(TagText* text, uint32_t point) {
    if (text->count >= kTagFieldLimit) return false;
    // Control characters become blanks before the next test, so a leading tab is dropped like a
    // leading space.
    if (point < 32) point = ' ';
    // True although nothing was stored: false would make the decoder stop before the text.
    if (point == ' ' && text->count == 0) return true;  // leading blanks are dropped
    text->points[text->count++] = point;
    return true;
}

namespace {

// A byte-order mark at the start of a value is no text.
bool AddFirstPoint(TagText* text, uint32_t point, bool* first) {
    bool was_first = *first;
    *first = false;
    // Only the first character counts as a mark; a later U+FEFF is stored as text.
    if (was_first && point == 0xFEFF) return true;
    return AddPoint(text, point);
}

void Decode(Cursor* cursor, TextEncoding encoding, TagText* text) {
    switch (encoding) {
    case TextEncoding::Latin1: DecodeLatin1(cursor, text); break;
    case TextEncoding::Utf8: DecodeUtf8(cursor, text); break;
    case TextEncoding::Utf16Le: DecodeUtf16(cursor, text, false, false); break;
    case TextEncoding::Utf16Be: DecodeUtf16(cursor, text, true, false); break;
    // Decodes nothing: ReadWindowText settles on UTF-8 or Latin1 before it gets here.
    case TextEncoding::Utf8OrCodePage: break;
    }
}

}  // namespace

void DecodeLatin1(Cursor* cursor, TagText* text) {
    unsigned char b;
    while (NextByte(cursor, &b) && b != 0) {
        if (!AddPoint(text, b)) return;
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
    FieldSink sink = {text, true};
    DecodeUtf16Points(cursor, big_endian, mark_decides, AddToField, &sink);
}

bool ReadRunText(const ByteRun& run, uint64_t size, TextEncoding encoding, TagText* text) {
    text->count = 0;
    text->code_page = false;
    if (!run.holds(run.context, size)) return false;  // a value past its block or packet is no value
    CursorSource source = SourceOf(run, size);
    Cursor cursor = {nullptr, nullptr, false, false, &source.text};
    Decode(&cursor, encoding, text);
    if (source.text.failed) return false;
    // The decoder may stop early. With 2000 bytes of unbroken Latin-1 letters, one piece of 512
    // fills the field and the other 1488 are skipped here, so the run stands at the next value.
    return run.skip(run.context, source.left);
}

void ReadWindowText(TagWindow* window, uint64_t offset, uint64_t size, TextEncoding encoding, TagText* text) {
    FileRun file_run = {window, offset, offset + size};
    const ByteRun run = FileByteRun(&file_run);
    if (encoding != TextEncoding::Utf8OrCodePage) {
        ReadRunText(run, size, encoding, text);
        return;
    }
    CursorSource source = SourceOf(run, size);
    Cursor cursor = {nullptr, nullptr, false, false, &source.text};
    const bool utf8 = IsUtf8(&cursor);
    // The judging pass used the same run, so it goes back to the value's start before decoding.
    file_run.position = offset;
    ReadRunText(run, size, utf8 ? TextEncoding::Utf8 : TextEncoding::Latin1, text);
    // Set last, because ReadRunText clears the flag.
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
    // Unlike in DecodeLatin1, a zero byte does not end the text but becomes a blank. The cast
    // keeps bytes from 0x80 up at 128 to 255 where char is signed.
    for (const char* p = text; p < line + length; ++p) {
        if (!AddPoint(title, static_cast<unsigned char>(*p))) break;
    }
    return true;
}
