/*
 * Walks a Vorbis comment list in a single forward pass over a byte run and decodes the first title
 * and the first artist. Every length is a little-endian 32-bit number, and each comment must be
 * consumed exactly, or the next length would be read from the wrong place.
 */
#include "tag_readers.h"
#include "tag_text.h"

namespace {

char AsciiUpper(unsigned char c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// Whether `bytes` begin with `name` (upper case, with its "=") in any letter case.
bool NameIs(const unsigned char* bytes, size_t size, const char* name, size_t name_size) {
    if (size < name_size) return false;
    for (size_t i = 0; i < name_size; ++i) {
        if (AsciiUpper(bytes[i]) != name[i]) return false;
    }
    return true;
}

}  // namespace

void ReadVorbisComments(const ByteRun& run, TagTexts* texts) {
    unsigned char word[4];
    if (!run.read(run.context, word, 4) || !run.skip(run.context, LittleEndian32(word))) return;  // the vendor
    if (!run.read(run.context, word, 4)) return;
    uint32_t count = LittleEndian32(word);
    bool have_artist = false, have_title = false;
    // A count larger than the list does no harm to the walk: it ends at the first read the run
    // refuses, and texts already found stand.
    for (uint32_t i = 0; i < count && !(have_artist && have_title); ++i) {
        if (!run.read(run.context, word, 4)) return;
        uint64_t rest = LittleEndian32(word);
        // "TITLE=" first, then one byte more for "ARTIST=".
        unsigned char name[7];
        size_t name_size = rest < 6 ? static_cast<size_t>(rest) : 6;
        if (!run.read(run.context, name, name_size)) return;
        rest -= name_size;
        TagText* text = nullptr;
        if (!have_title && NameIs(name, name_size, "TITLE=", 6)) {
            text = &texts->title;
            have_title = true;
        } else if (!have_artist && name_size == 6 && rest > 0 && NameIs(name, 6, "ARTIST", 6)) {
            // For "ARTIST=Band" rest goes from 11 to 5 after six bytes and to 4 after the "=";
            // "ARTISTS=" fails the test below and its remainder is skipped.
            if (!run.read(run.context, name + 6, 1)) return;
            --rest;
            if (name[6] == '=') {
                text = &texts->artist;
                have_artist = true;
            }
        }
        if (text == nullptr) {
            // Skips only what is left after the name bytes already taken, which keeps the run at
            // the next comment's length.
            if (!run.skip(run.context, rest)) return;
            continue;
        }
        if (!ReadRunText(run, rest, TextEncoding::Utf8, text)) return;
    }
}
