#include <cstdlib>
#include <cstring>

#include "tag_readers.h"
#include "tag_text.h"
#include "tags_core.h"

namespace {

constexpr size_t kHeaderSize = 10;
// A read brings this much at least, so that a tag's first frames, or the
// frames after a skipped picture, usually come in one call. It is read into
// a window on the stack; a text frame larger than that gets a buffer of the
// largest size read from the C heap.
constexpr size_t kReadAhead = 4096;
constexpr size_t kLargeWindow = kTextFrameLimit + 16;
// A tag unsynchronised as a whole is read in pieces of this size.
constexpr size_t kUnsynchronisedPiece = 128 * 1024;

// ---- Bytes of the tag -------------------------------------------------------

// The part of the file held in `buffer`: bytes [start, start + length) of
// the file, or, for a tag unsynchronised as a whole, of the tag as it is
// once the unsynchronisation is undone (then `whole`: nothing more to read).
struct TagBytes {
    const TagFile* file;
    unsigned char* buffer;
    size_t capacity;
    uint64_t start;
    size_t length;
    bool whole;
    uint64_t bytes_read;
    int calls;
    unsigned char* large;  // kLargeWindow bytes from malloc once needed, or null
};

// Reads up to `size` bytes at `offset` within the budget; false when the
// budget is spent or the read fails.
bool ReadInto(TagBytes* bytes, uint64_t offset, unsigned char* buffer, size_t size, size_t* got) {
    if (bytes->calls >= kTagReadCalls || size > kTagReadLimit - bytes->bytes_read) return false;
    ++bytes->calls;
    bytes->bytes_read += size;
    *got = bytes->file->read(bytes->file->context, offset, buffer, size);
    if (*got > size) *got = size;
    return *got > 0;
}

// Points at `size` bytes at `offset`, reading them when they are not held;
// null when they cannot be had (past the file, the budget, a failed read).
const unsigned char* Fetch(TagBytes* bytes, uint64_t offset, size_t size) {
    if (offset >= bytes->start && offset - bytes->start <= bytes->length &&
        bytes->length - (offset - bytes->start) >= size) {
        return bytes->buffer + (offset - bytes->start);
    }
    if (bytes->whole || size > kLargeWindow) return nullptr;
    if (size > bytes->capacity) {
        if (bytes->large == nullptr) bytes->large = static_cast<unsigned char*>(std::malloc(kLargeWindow));
        if (bytes->large == nullptr) {
            NoteShortfall(*bytes->file);
            return nullptr;
        }
        bytes->buffer = bytes->large;
        bytes->capacity = kLargeWindow;
        bytes->length = 0;
    }
    const uint64_t file_size = bytes->file->size;
    if (offset > file_size || file_size - offset < size) return nullptr;
    size_t want = size > kReadAhead ? size : kReadAhead;
    if (want > bytes->capacity) want = bytes->capacity;
    if (want > file_size - offset) want = static_cast<size_t>(file_size - offset);
    // Near the end of the budget, only what is needed.
    if (want > kTagReadLimit - bytes->bytes_read) want = size;
    bytes->length = 0;
    size_t got = 0;
    if (!ReadInto(bytes, offset, bytes->buffer, want, &got)) return nullptr;
    bytes->start = offset;
    bytes->length = got;
    return got >= size ? bytes->buffer : nullptr;
}

uint32_t BigEndian24(const unsigned char* p) {
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[2]};
}

bool IsFrameId(const unsigned char* p, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        bool letter = p[i] >= 'A' && p[i] <= 'Z';
        bool digit = p[i] >= '0' && p[i] <= '9';
        if (!letter && !digit) return false;
    }
    return true;
}

// Undoes unsynchronisation in place (a zero after each 0xFF was inserted by
// the writer); gives the new length.
size_t Resynchronise(unsigned char* data, size_t length) {
    size_t out = 0;
    for (size_t in = 0; in < length; ++in) {
        data[out++] = data[in];
        if (data[in] == 0xFF && in + 1 < length && data[in + 1] == 0) ++in;
    }
    return out;
}

// ---- Text of a frame -----------------------------------------------------

// The first value of a text frame's data: an encoding byte, then the text.
void DecodeTextFrame(const unsigned char* data, size_t size, bool unsynchronised, TagText* text) {
    text->count = 0;
    text->code_page = false;
    Cursor cursor = {data, data + size, unsynchronised, false, nullptr};
    unsigned char encoding;
    if (!NextByte(&cursor, &encoding)) return;
    switch (encoding) {
    case 0: DecodeLatin1(&cursor, text); break;
    case 1: DecodeUtf16(&cursor, text, false, true); break;
    case 2: DecodeUtf16(&cursor, text, true, true); break;
    case 3: DecodeUtf8(&cursor, text); break;
    default: break;  // no text we can read
    }
    // An all-blank value comes back empty: AddPoint drops leading blanks.
}

// ---- Frames -----------------------------------------------------------------

// A frame header's worth of zero bytes, or zeros up to the end of the
// frames when that is nearer, is padding. Judged from those bytes alone (one
// fetch), so that however large the padding, deciding costs no more.
constexpr size_t kPaddingLook = kHeaderSize;

// Whether a frame that ends at `at` is followed by another frame, by
// padding, or by the end of the frames.
bool LandsOnFrame(TagBytes* bytes, uint64_t at, uint64_t frames_end) {
    if (at > frames_end) return false;
    if (at == frames_end) return true;
    const size_t look = frames_end - at < kPaddingLook ? static_cast<size_t>(frames_end - at) : kPaddingLook;
    const unsigned char* data = Fetch(bytes, at, look);
    if (data == nullptr) return false;
    if (look >= 4 && IsFrameId(data, 4)) return true;
    for (size_t i = 0; i < look; ++i) {
        if (data[i] != 0) return false;
    }
    return true;
}

void ReadFrames(TagBytes* bytes, int version, bool tag_unsynchronised, uint64_t position, uint64_t frames_end,
                TagTexts* texts) {
    const size_t id_length = version == 2 ? 3 : 4;
    const size_t header_size = version == 2 ? 6 : 10;
    bool have_artist = false, have_title = false;
    while (!(have_artist && have_title) && position < frames_end && frames_end - position >= header_size) {
        const unsigned char* header = Fetch(bytes, position, header_size);
        if (header == nullptr || header[0] == 0 || !IsFrameId(header, id_length)) return;  // padding ends the frames
        char id[4] = {static_cast<char>(header[0]), static_cast<char>(header[1]), static_cast<char>(header[2]),
                      static_cast<char>(version == 2 ? ' ' : header[3])};
        unsigned char format_flags = version == 2 ? 0 : header[9];
        const uint64_t data_start = position + header_size;
        uint64_t size;
        if (version == 2) {
            size = BigEndian24(header + 3);
        } else if (version == 3) {
            size = BigEndian32(header + 4);
        } else {
            // Some writers put plain numbers here: the reading that lands on the next frame wins.
            uint32_t syncsafe = Syncsafe(header + 4);
            uint32_t plain = BigEndian32(header + 4);
            size = syncsafe;
            if (plain != syncsafe) {
                if (!LandsOnFrame(bytes, data_start + syncsafe, frames_end) &&
                    LandsOnFrame(bytes, data_start + plain, frames_end)) {
                    size = plain;
                }
            }
        }
        if (size > frames_end - data_start) return;  // runs past the tag

        TagText* text = nullptr;
        bool* have = nullptr;
        if (std::memcmp(id, version == 2 ? "TP1 " : "TPE1", 4) == 0) {
            text = &texts->artist;
            have = &have_artist;
        } else if (std::memcmp(id, version == 2 ? "TT2 " : "TIT2", 4) == 0) {
            text = &texts->title;
            have = &have_title;
        }
        if (text != nullptr && !*have && size <= kTextFrameLimit) {
            size_t skip = 0;
            bool unsynchronised = false;
            bool readable = true;
            if (version == 3) {
                readable = (format_flags & 0xC0) == 0;  // compressed or encrypted
                if (format_flags & 0x20) skip += 1;     // group identifier
            } else if (version == 4) {
                readable = (format_flags & 0x0C) == 0;  // compressed or encrypted
                if (format_flags & 0x40) skip += 1;     // group identifier
                if (format_flags & 0x01) skip += 4;     // data length indicator
                unsynchronised = (format_flags & 0x02) != 0 || tag_unsynchronised;
            }
            if (readable && size > skip) {
                const unsigned char* data = Fetch(bytes, data_start, static_cast<size_t>(size));
                if (data == nullptr) return;  // past the file, or a failed read
                DecodeTextFrame(data + skip, static_cast<size_t>(size) - skip, unsynchronised, text);
                *have = true;
            }
        }
        position = data_start + size;
    }
}

}  // namespace

void ReadId3v2Texts(const TagFile& file, TagTexts* texts) {
    ReadId3v2TextsAfter(file, nullptr, 0, texts);
}

void ReadId3v2TextsAfter(const TagFile& file, const unsigned char* head, size_t head_length, TagTexts* texts) {
    texts->artist.count = 0;
    texts->title.count = 0;
    unsigned char window[kReadAhead];
    TagBytes bytes = {&file, window, sizeof(window), 0, 0, false, 0, 0, nullptr};
    if (head != nullptr) {
        bytes.length = head_length < sizeof(window) ? head_length : sizeof(window);
        std::memcpy(window, head, bytes.length);
    }
    const unsigned char* header = Fetch(&bytes, 0, kHeaderSize);
    if (header == nullptr || std::memcmp(header, "ID3", 3) != 0) return;
    const int version = header[3];
    const unsigned char flags = header[5];
    if (version < 2 || version > 4) return;
    if (version == 2 && (flags & 0x40)) return;  // a compressed 2.2 tag
    const uint64_t frames_end = kHeaderSize + uint64_t{Syncsafe(header + 6)};
    const bool unsynchronised = (flags & 0x80) != 0;
    uint64_t position = kHeaderSize;

    unsigned char* whole_tag = nullptr;
    if (unsynchronised && version < 4) {
        // Frame headers are unsynchronised too: the tag is read whole and
        // restored before its frames are read. A tag larger than the budget
        // is read as far as the budget lets it be, so that the frames within
        // that part count (the texts mostly come first).
        uint64_t stored = frames_end - kHeaderSize;
        if (stored > file.size - kHeaderSize) stored = file.size - kHeaderSize;  // a tag past the file
        if (stored > kTagReadLimit) stored = kTagReadLimit;
        whole_tag = static_cast<unsigned char*>(std::malloc(stored > 0 ? static_cast<size_t>(stored) : 1));
        if (whole_tag == nullptr) {
            NoteShortfall(file);
            return;
        }
        size_t have = 0;
        if (bytes.length > kHeaderSize) {
            have = bytes.length - kHeaderSize;
            if (have > stored) have = static_cast<size_t>(stored);
            std::memcpy(whole_tag, bytes.buffer + kHeaderSize, have);
        }
        // In pieces: the caller's budget counts the head it read too, so the
        // piece that no longer fits is the only one lost.
        while (have < stored) {
            size_t want = static_cast<size_t>(stored) - have;
            if (want > kUnsynchronisedPiece) want = kUnsynchronisedPiece;
            size_t got = 0;
            if (!ReadInto(&bytes, kHeaderSize + have, whole_tag + have, want, &got)) break;  // what came stands
            have += got;
            if (got < want) break;  // the file's end
        }
        bytes.buffer = whole_tag;
        bytes.capacity = have;
        bytes.start = kHeaderSize;
        bytes.length = Resynchronise(whole_tag, have);
        bytes.whole = true;
    }

    bool frames = true;
    if (flags & 0x40) {  // an extended header (2.3, 2.4)
        const unsigned char* extended = Fetch(&bytes, position, 4);
        if (extended == nullptr) {
            frames = false;
        } else if (version == 3) {
            position += 4 + uint64_t{BigEndian32(extended)};  // its size leaves out these 4 bytes
        } else {
            position += Syncsafe(extended);  // its size counts itself
        }
    }
    const uint64_t end = bytes.whole ? bytes.start + bytes.length : frames_end;
    if (frames) ReadFrames(&bytes, version, unsynchronised, position, end, texts);
    std::free(whole_tag);
    std::free(bytes.large);
}
