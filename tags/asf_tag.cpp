#include <cstring>

#include "tag_readers.h"
#include "tag_text.h"

namespace {

const unsigned char kHeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                         0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const unsigned char kContentDescription[16] = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                               0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint64_t kHeaderObjectSize = 30;  // GUID, size, object count, two reserved bytes
constexpr uint64_t kObjectHeaderSize = 24;  // GUID, size

// A UTF-16LE string of `size` bytes at `offset` (its zero included, if any).
void ReadString(TagWindow* window, uint64_t offset, uint64_t size, TagText* text) {
    ReadWindowText(window, offset, size, TextEncoding::Utf16Le, text);
}

}  // namespace

// The ASF header object and, among its objects, the Content Description
// Object: five lengths in bytes (title, author, copyright, description,
// rating), then the strings in that order.
bool ReadAsfTexts(TagWindow* window, uint64_t start, TagTexts* texts) {
    const TagFile& file = *window->file;
    const unsigned char* header = WindowFetch(window, start, kHeaderObjectSize);
    if (header == nullptr || std::memcmp(header, kHeaderObject, 16) != 0) return false;
    const uint64_t header_size = LittleEndian64(header + 16);
    if (header_size < kHeaderObjectSize || header_size > file.size - start) return true;
    const uint64_t end = start + header_size;
    uint64_t position = start + kHeaderObjectSize;
    while (end - position >= kObjectHeaderSize) {
        const unsigned char* object = WindowFetch(window, position, kObjectHeaderSize);
        if (object == nullptr) return true;
        const uint64_t size = LittleEndian64(object + 16);
        if (size < kObjectHeaderSize || size > end - position) return true;
        if (std::memcmp(object, kContentDescription, 16) == 0) {
            if (size < kObjectHeaderSize + 10) return true;  // no room for its lengths
            const unsigned char* lengths = WindowFetch(window, position + kObjectHeaderSize, 10);
            if (lengths == nullptr) return true;
            const uint64_t title_size = LittleEndian16(lengths);
            const uint64_t author_size = LittleEndian16(lengths + 2);
            const uint64_t strings = position + kObjectHeaderSize + 10;
            if (title_size + author_size > position + size - strings) return true;  // past the object
            ReadString(window, strings, title_size, &texts->title);
            ReadString(window, strings + title_size, author_size, &texts->artist);
            return true;
        }
        position += size;
    }
    return true;
}
