/*
 * Turns tag fields, playlist titles and paths that are already in memory into menu captions, and
 * item numbers into command strings, without touching the heap. For the best caption each field is
 * first encoded and trimmed into its own buffer, then JoinCaption assembles the two; sources are
 * tried in turn, and the first that yields text wins. TagCaption takes a separate path that copies
 * trailer bytes untrimmed. Lengths returned never count the closing zero, and 0 tells the caller
 * to try something else.
 */
#include "menus_core.h"

#include <cstring>

#include "../text/text_core.h"

namespace {

// A field that fills all 30 bytes has no zero, so the search is bounded where strlen would run on
// into the next field.
size_t FieldTextLength(const char* field) {
    const void* zero = std::memchr(field, '\0', kFieldWidth);
    return zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - field) : kFieldWidth;
}

// A text of nothing but spaces shrinks to 0 and so counts as absent.
size_t WithoutTrailingBlanks(const char* text, size_t length) {
    while (length > 0 && text[length - 1] == ' ') --length;
    return length;
}

// "Artist - Title", or the one there is.
size_t JoinCaption(const char* artist, size_t artist_length, const char* title, size_t title_length,
                   char (&caption)[kBestCaptionLimit + 1]) {
    size_t length = 0;
    std::memcpy(caption, artist, artist_length);
    length += artist_length;
    // The separator needs both sides: "Band" and "Song" give 4 + 3 + 4 = 11 bytes, "Song" alone
    // gives 4.
    if (artist_length > 0 && title_length > 0) {
        std::memcpy(caption + length, " - ", 3);
        length += 3;
    }
    std::memcpy(caption + length, title, title_length);
    length += title_length;
    caption[length] = '\0';
    return length;
}

struct PathSink {
    const CodePage* code_page;
    char* out;
    size_t room;
    size_t length;
};

bool AddPathCharacter(void* context, uint32_t point) {
    auto* sink = static_cast<PathSink*>(context);
    char bytes[4] = {'?'};
    // An invalid sequence, one byte at least, is one "?" whatever the code page.
    size_t size = point == kReplacement ? 1 : EncodeCharacter(*sink->code_page, point, bytes);
    // A character too long for the room left becomes "?", so two bytes with one free still leave a
    // mark. The subtraction cannot wrap, because length never passes room.
    if (size > sink->room - sink->length) {
        if (sink->length == sink->room) return false;
        bytes[0] = '?';
        size = 1;
    }
    std::memcpy(sink->out + sink->length, bytes, size);
    sink->length += size;
    return true;
}

}  // namespace

size_t Utf8PathCaption(const char* utf8, size_t length, const CodePage& code_page, char* out) {
    PathSink sink = {&code_page, out, length, 0};
    Cursor cursor = PlainCursor(reinterpret_cast<const unsigned char*>(utf8), length);
    DecodeUtf8Points(&cursor, AddPathCharacter, &sink);
    // The sink's room leaves out the zero, which therefore lands at out[length] at the latest.
    out[sink.length] = '\0';
    return sink.length;
}

size_t TagFieldText(const TagText& field, const CodePage& code_page, char (&text)[kTagFieldLimit + 1]) {
    size_t length = 0;
    for (size_t i = 0; i < field.count && i < kTagFieldLimit; ++i) {
        char bytes[4];
        size_t size;
        if (field.code_page) {
            bytes[0] = static_cast<char>(field.points[i]);
            size = 1;
            // Lead and trail byte are taken in one pass, so the room check below admits both or
            // neither.
            if (code_page.is_lead_byte(static_cast<unsigned char>(bytes[0]))) {
                // A lead byte at the end has no character to begin.
                if (i + 1 >= field.count) break;
                bytes[1] = static_cast<char>(field.points[++i]);
                size = 2;
            }
        } else {
            size = EncodeCharacter(code_page, field.points[i], bytes);
        }
        // With 127 bytes written, a 2-byte character ends the text; skipping it instead would let
        // later, shorter ones close up over the gap.
        if (length + size > kTagFieldLimit) break;
        std::memcpy(text + length, bytes, size);
        length += size;
    }
    // UTF-8 text of the code page, taken a byte at a time: a sequence cut
    // short at the end has no character to show. (An empty field's form is
    // not set.)
    if (field.count > 0 && field.code_page && code_page.utf8) {
        length = WithoutCutSequence(reinterpret_cast<const unsigned char*>(text), length);
    }
    // Trimming comes last, since the cut at the limit can itself leave a blank at the end.
    length = WithoutTrailingBlanks(text, length);
    text[length] = '\0';
    return length;
}

size_t TrailerFieldText(const char (&field)[kFieldWidth], char (&text)[kTagFieldLimit + 1]) {
    size_t length = WithoutTrailingBlanks(field, FieldTextLength(field));
    std::memcpy(text, field, length);
    text[length] = '\0';
    return length;
}

size_t TrackFileCaption(const TagTexts& tags, const TrackTag& trailer, const CodePage& code_page,
                        char (&caption)[kBestCaptionLimit + 1]) {
    char artist[kTagFieldLimit + 1];
    char title[kTagFieldLimit + 1];
    size_t artist_length = TagFieldText(tags.artist, code_page, artist);
    size_t title_length = TagFieldText(tags.title, code_page, title);
    // Both must be empty before the trailer is used: a tag with only a title does not borrow the
    // trailer's artist, so the two halves never mix sources.
    if (artist_length == 0 && title_length == 0) {
        artist_length = TrailerFieldText(trailer.Artist, artist);
        title_length = TrailerFieldText(trailer.Title, title);
    }
    return JoinCaption(artist, artist_length, title, title_length, caption);
}

size_t PlaylistTitleCaption(const TagText& playlist_title, const CodePage& code_page,
                            char (&caption)[kBestCaptionLimit + 1]) {
    char title[kTagFieldLimit + 1];
    const size_t title_length = TagFieldText(playlist_title, code_page, title);
    return JoinCaption("", 0, title, title_length, caption);
}

size_t BestTagCaption(const TagTexts& tags, const TrackTag& trailer, const TagText& playlist_title,
                      const CodePage& code_page, char (&caption)[kBestCaptionLimit + 1]) {
    const size_t length = TrackFileCaption(tags, trailer, code_page, caption);
    return length > 0 ? length : PlaylistTitleCaption(playlist_title, code_page, caption);
}

size_t TagCaption(const TrackTag& tag, char (&caption)[kTagCaptionLimit + 1]) {
    size_t artist = FieldTextLength(tag.Artist);
    size_t title = FieldTextLength(tag.Title);
    std::memcpy(caption, tag.Artist, artist);
    // No separator goes between the fields; two full ones make 30 + 30 = 60 bytes, and the zero
    // takes the last place.
    std::memcpy(caption + artist, tag.Title, title);
    caption[artist + title] = '\0';
    return artist + title;
}

void EntryCommand(int32_t n, char (&command)[16]) {
    // "@@@", a sign, at most 10 digits and the zero: 15 bytes.
    char digits[10];
    size_t count = 0;
    // The magnitude in 32 unsigned bits, so that -2147483648 has one too.
    uint32_t rest = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    // Runs at least once, so 0 gives "0". Digits come lowest first: 207 is stored as 7, 0, 2 and
    // copied out backwards below.
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    size_t at = 0;
    command[at++] = '@';
    command[at++] = '@';
    command[at++] = '@';
    if (n < 0) command[at++] = '-';
    while (count > 0) command[at++] = digits[--count];
    command[at] = '\0';
}
