#include <cstring>

#include "tag_readers.h"
#include "tag_text.h"

namespace {

constexpr uint64_t kFooterSize = 32;
constexpr uint64_t kTrailerSize = 128;  // an ID3v1 trailer after the tag
constexpr uint64_t kItemHeaderSize = 8;  // value size, flags
constexpr size_t kKeyLimit = 256;        // a key, its zero included

bool KeyIs(const unsigned char* key, size_t size, const char* name) {
    const size_t name_size = std::strlen(name);
    if (size != name_size) return false;
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = key[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        if (c != static_cast<unsigned char>(name[i])) return false;
    }
    return true;
}

// Where an APEv2 footer ("APETAGEX", version 1000 or 2000) is: at the end of
// the file, or right before an ID3v1 trailer.
bool FindFooter(TagWindow* window, const TagFile& file, uint64_t* footer) {
    // Both places in one read.
    const uint64_t tail = file.size > kWindowSize ? file.size - kWindowSize : 0;
    WindowFetch(window, tail, static_cast<size_t>(file.size - tail));
    const uint64_t places[2] = {file.size - kFooterSize, file.size - kTrailerSize - kFooterSize};
    for (int i = 0; i < 2; ++i) {
        if (file.size < kFooterSize + (i == 1 ? kTrailerSize : 0)) return false;
        const unsigned char* bytes = WindowFetch(window, places[i], kFooterSize);
        if (bytes == nullptr) return false;
        if (std::memcmp(bytes, "APETAGEX", 8) == 0) {
            const uint32_t version = LittleEndian32(bytes + 8);
            if (version != 1000 && version != 2000) return false;
            *footer = places[i];
            return true;
        }
    }
    return false;
}

}  // namespace

// Items "Artist" and "Title" (the key in any letter case), text items only,
// the first of the values that zero bytes divide, UTF-8.
bool ReadApeTexts(TagWindow* window, TagTexts* texts) {
    const TagFile& file = *window->file;
    uint64_t footer_at;
    if (!FindFooter(window, file, &footer_at)) return false;
    const unsigned char* footer = WindowFetch(window, footer_at, kFooterSize);
    if (footer == nullptr) return true;
    const uint64_t tag_size = LittleEndian32(footer + 12);  // the items and the footer
    const uint32_t count = LittleEndian32(footer + 16);
    if (tag_size < kFooterSize || tag_size - kFooterSize > footer_at) return true;
    uint64_t position = footer_at + kFooterSize - tag_size;
    const uint64_t end = footer_at;
    bool have_artist = false, have_title = false;
    for (uint32_t i = 0; i < count && !(have_artist && have_title); ++i) {
        if (end - position < kItemHeaderSize + 2) return true;
        const unsigned char* item = WindowFetch(window, position, kItemHeaderSize);
        if (item == nullptr) return true;
        const uint64_t value_size = LittleEndian32(item);
        const uint32_t flags = LittleEndian32(item + 4);
        // The key: printable ASCII up to its zero.
        size_t key_room = end - position - kItemHeaderSize < kKeyLimit
                              ? static_cast<size_t>(end - position - kItemHeaderSize)
                              : kKeyLimit;
        const unsigned char* key = WindowFetch(window, position + kItemHeaderSize, key_room);
        if (key == nullptr) return true;
        const void* zero = std::memchr(key, 0, key_room);
        if (zero == nullptr) return true;
        const size_t key_size = static_cast<size_t>(static_cast<const unsigned char*>(zero) - key);
        const uint64_t value = position + kItemHeaderSize + key_size + 1;
        if (value_size > end - value) return true;  // runs past the tag
        TagText* text = nullptr;
        const bool is_text = ((flags >> 1) & 3u) == 0;
        if (is_text && !have_artist && KeyIs(key, key_size, "artist")) {
            text = &texts->artist;
            have_artist = true;
        } else if (is_text && !have_title && KeyIs(key, key_size, "title")) {
            text = &texts->title;
            have_title = true;
        }
        // UTF-8, up to the zero after the first value.
        if (text != nullptr) ReadWindowText(window, value, value_size, TextEncoding::Utf8, text);
        position = value + value_size;
    }
    return true;
}
