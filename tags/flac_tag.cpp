#include <cstring>

#include "tag_readers.h"

namespace {

constexpr unsigned kVorbisCommentBlock = 4;

}  // namespace

// "fLaC", then metadata blocks (a 4-byte header: the last-block flag, the
// type, a 24-bit size) up to the one marked last. Blocks other than the
// comments, a picture of megabytes among them, are stepped over by size.
bool ReadFlacTexts(TagWindow* window, uint64_t start, TagTexts* texts) {
    const TagFile& file = *window->file;
    const unsigned char* magic = WindowFetch(window, start, 4);
    if (magic == nullptr || std::memcmp(magic, "fLaC", 4) != 0) return false;
    uint64_t position = start + 4;
    for (;;) {
        const unsigned char* header = WindowFetch(window, position, 4);
        if (header == nullptr) return true;
        const bool last = (header[0] & 0x80) != 0;
        const unsigned type = header[0] & 0x7Fu;
        const uint64_t size = (uint64_t{header[1]} << 16) | (uint64_t{header[2]} << 8) | header[3];
        const uint64_t data = position + 4;
        if (size > file.size - data) return true;  // runs past the file
        if (type == kVorbisCommentBlock) {
            FileRun run = {window, data, data + size};
            ReadVorbisComments(FileByteRun(&run), texts);
            return true;
        }
        if (last) return true;
        position = data + size;
    }
}
