#include <cstring>

#include "tag_readers.h"
#include "tag_text.h"

namespace {

// A box's contents: [start, end) of the file.
struct Box {
    uint64_t start;
    uint64_t end;
};

// Finds the first child of `type` in `parent`, walking the children by
// their sizes: 32-bit, 64-bit after a size of 1, to the parent's end for a
// size of 0. A size smaller than its header or past the parent ends the walk.
bool FindBox(TagWindow* window, const Box& parent, const char* type, Box* found) {
    uint64_t position = parent.start;
    while (parent.end - position >= 8) {
        const unsigned char* header = WindowFetch(window, position, 8);
        if (header == nullptr) return false;
        uint64_t size = BigEndian32(header);
        uint64_t header_size = 8;
        const bool match = std::memcmp(header + 4, type, 4) == 0;
        if (size == 1) {
            const unsigned char* large = WindowFetch(window, position + 8, 8);
            if (large == nullptr) return false;
            size = BigEndian64(large);
            header_size = 16;
        } else if (size == 0) {
            size = parent.end - position;
        }
        if (size < header_size || size > parent.end - position) return false;
        if (match) {
            *found = Box{position + header_size, position + size};
            return true;
        }
        position += size;
    }
    return false;
}

// An item's first "data" box: a type (1 UTF-8, 2 UTF-16 big-endian), a
// locale, then the value.
void ReadItemText(TagWindow* window, const Box& item, TagText* text) {
    Box data;
    if (!FindBox(window, item, "data", &data) || data.end - data.start < 8) return;
    const unsigned char* kind = WindowFetch(window, data.start, 8);
    if (kind == nullptr) return;
    const uint32_t type = BigEndian32(kind) & 0xFFFFFFu;
    if (type != 1 && type != 2) return;
    const uint64_t value_size = data.end - data.start - 8;
    ReadWindowText(window, data.start + 8, value_size, type == 1 ? TextEncoding::Utf8 : TextEncoding::Utf16Be, text);
}

}  // namespace

// "ftyp" at byte 4 (M4A, M4B, MP4, ALAC); the texts in moov > udta > meta >
// ilst > "\xA9ART" and "\xA9nam". "meta" is a full box (4 bytes of version
// and flags before its children); some writers leave those out. A "moov"
// after the media data is found by the sizes; the media data is not read.
bool ReadMp4Texts(TagWindow* window, uint64_t start, TagTexts* texts) {
    const TagFile& file = *window->file;
    const unsigned char* head = WindowFetch(window, start, 8);
    if (head == nullptr || std::memcmp(head + 4, "ftyp", 4) != 0) return false;
    Box top = {start, file.size}, moov, udta, meta, ilst;
    if (!FindBox(window, top, "moov", &moov) || !FindBox(window, moov, "udta", &udta) ||
        !FindBox(window, udta, "meta", &meta)) {
        return true;
    }
    if (meta.end - meta.start >= 4) {
        const unsigned char* first = WindowFetch(window, meta.start, 4);
        if (first == nullptr) return true;
        if (BigEndian32(first) == 0) meta.start += 4;  // version and flags, not a child's size
    }
    if (!FindBox(window, meta, "ilst", &ilst)) return true;
    Box artist, title;
    if (FindBox(window, ilst, "\xA9" "ART", &artist)) ReadItemText(window, artist, &texts->artist);
    if (FindBox(window, ilst, "\xA9" "nam", &title)) ReadItemText(window, title, &texts->title);
    return true;
}
