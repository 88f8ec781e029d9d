#include "tag_readers.h"
#include "tag_text.h"

namespace {

// Enough of a value for 128 characters of UTF-8.
constexpr size_t kValueBytes = 4 * kTagFieldLimit;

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
    for (uint32_t i = 0; i < count && !(have_artist && have_title); ++i) {
        if (!run.read(run.context, word, 4)) return;
        const uint32_t length = LittleEndian32(word);
        // "ARTIST=" is the longer name.
        unsigned char name[7];
        const size_t name_size = length < sizeof(name) ? length : sizeof(name);
        if (!run.read(run.context, name, name_size)) return;
        TagText* text = nullptr;
        size_t taken = name_size;
        if (!have_artist && NameIs(name, name_size, "ARTIST=", 7)) {
            text = &texts->artist;
            have_artist = true;
        } else if (!have_title && NameIs(name, name_size, "TITLE=", 6)) {
            text = &texts->title;
            have_title = true;
            // The byte after "TITLE=" was read with the name: it starts the value.
        }
        uint64_t rest = length - name_size;
        if (text == nullptr) {
            if (!run.skip(run.context, rest)) return;
            continue;
        }
        unsigned char value[kValueBytes + 1];
        size_t value_size = 0;
        if (text == &texts->title && taken == 7) value[value_size++] = name[6];
        size_t more = rest < kValueBytes - value_size ? static_cast<size_t>(rest) : kValueBytes - value_size;
        if (!run.read(run.context, value + value_size, more)) return;
        value_size += more;
        text->count = 0;
        text->code_page = false;
        Cursor cursor = PlainCursor(value, value_size);
        DecodeUtf8(&cursor, text);
        if (!run.skip(run.context, rest - more)) return;
    }
}
