/*
 * Serves byte ranges of a track file out of one buffer that is refilled on demand, and decodes the
 * integers found there. WindowBegin has to run before the first fetch; WindowFetch then answers
 * from the held bytes or reads a new stretch beginning at the wanted offset. A FileRun walks a
 * bounded range through such a window, so a fetch made elsewhere on the same window can replace
 * the bytes a returned pointer refers to.
 */
#include <cstring>

#include "tag_readers.h"

void WindowBegin(TagWindow* window, const TagFile* file) {
    window->file = file;
    window->start = 0;
    window->length = 0;
}

// Compares by subtraction so that a huge offset or size cannot wrap. With start 4096 and 100 bytes
// held, offset 4190 leaves 100 - 94 = 6 bytes, so a request for 10 gives null.
const unsigned char* WindowHeld(const TagWindow* window, uint64_t offset, size_t size) {
    if (offset >= window->start && offset - window->start <= window->length &&
        window->length - (offset - window->start) >= size) {
        return window->bytes + (offset - window->start);
    }
    return nullptr;
}

const unsigned char* WindowFetch(TagWindow* window, uint64_t offset, size_t size) {
    if (size > kWindowSize) return nullptr;
    const unsigned char* held = WindowHeld(window, offset, size);
    if (held != nullptr) return held;
    const uint64_t file_size = window->file->size;
    // A range that passes the file's end is refused before any read is spent on it.
    if (offset > file_size || file_size - offset < size) return nullptr;
    size_t want = kWindowSize;
    if (want > file_size - offset) want = static_cast<size_t>(file_size - offset);
    window->length = 0;
    size_t got = window->file->read(window->file->context, offset, window->bytes, want);
    if (got > want) got = want;
    window->start = offset;
    window->length = got;
    // A short read gives null here, yet its bytes stay in the window for smaller requests.
    return got >= size ? window->bytes : nullptr;
}

uint16_t LittleEndian16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t LittleEndian32(const unsigned char* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

uint64_t LittleEndian64(const unsigned char* p) {
    return uint64_t{LittleEndian32(p)} | (uint64_t{LittleEndian32(p + 4)} << 32);
}

uint32_t BigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Seven bits a byte, the top bit ignored: 00 00 02 01 gives 2 * 128 + 1 = 257.
uint32_t Syncsafe(const unsigned char* p) {
    return (uint32_t{p[0] & 0x7Fu} << 21) | (uint32_t{p[1] & 0x7Fu} << 14) | (uint32_t{p[2] & 0x7Fu} << 7) |
           uint32_t{p[3] & 0x7Fu};
}

uint64_t BigEndian64(const unsigned char* p) {
    return (uint64_t{BigEndian32(p)} << 32) | uint64_t{BigEndian32(p + 4)};
}

namespace {

size_t ReadPart(void* context, uint64_t offset, unsigned char* buffer, size_t size) {
    auto* part = static_cast<TagFilePart*>(context);
    return part->file->read(part->file->context, part->offset + offset, buffer, size);
}

bool FileRunRead(void* context, unsigned char* out, size_t size) {
    auto* run = static_cast<FileRun*>(context);
    if (size > run->end - run->position) return false;
    const unsigned char* bytes = WindowFetch(run->window, run->position, size);
    if (bytes == nullptr) return false;
    std::memcpy(out, bytes, size);
    // Moves only after the copy, so a failed read leaves the run where it was and position never
    // passes end.
    run->position += size;
    return true;
}

bool FileRunSkip(void* context, uint64_t size) {
    auto* run = static_cast<FileRun*>(context);
    if (size > run->end - run->position) return false;
    run->position += size;
    return true;
}

bool FileRunHolds(void* context, uint64_t size) {
    const auto* run = static_cast<const FileRun*>(context);
    return size <= run->end - run->position;
}

}  // namespace

// Sets the offset alone: part->file must be set by the caller, and the part must outlive the
// TagFile that points to it.
TagFile PartOfFile(TagFilePart* part, uint64_t offset, uint64_t size) {
    part->offset = offset;
    return TagFile{part, ReadPart, size};
}

ByteRun FileByteRun(FileRun* run) {
    return ByteRun{run, FileRunRead, FileRunSkip, FileRunHolds};
}
