#include <cstring>

#include "tag_readers.h"
#include "tag_text.h"

namespace {

// The one budget of a file, for all its sources: a read past it fails, as
// a failed read would, so that each reader stops where it stands.
struct Budget {
    const TagFile* file;
    uint64_t bytes;
    int calls;
};

size_t ReadWithinBudget(void* context, uint64_t offset, unsigned char* buffer, size_t size) {
    auto* budget = static_cast<Budget*>(context);
    if (budget->calls >= kTagReadCalls || size > kTagReadLimit - budget->bytes) return 0;
    ++budget->calls;
    budget->bytes += size;
    return budget->file->read(budget->file->context, offset, buffer, size);
}

const unsigned char kAsfHeaderStart[4] = {0x30, 0x26, 0xB2, 0x75};

// The format whose signature is at `start`, read by its reader.
void ReadFormatAt(TagWindow* window, uint64_t start, TagTexts* texts) {
    const unsigned char* head = WindowFetch(window, start, 12);
    if (head == nullptr) return;
    if (std::memcmp(head, "fLaC", 4) == 0) {
        ReadFlacTexts(window, start, texts);
    } else if (std::memcmp(head, "OggS", 4) == 0) {
        ReadOggTexts(window, start, texts);
    } else if (std::memcmp(head + 4, "ftyp", 4) == 0) {
        ReadMp4Texts(window, start, texts);
    } else if (std::memcmp(head, kAsfHeaderStart, 4) == 0) {
        ReadAsfTexts(window, start, texts);
    } else if (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "FORM", 4) == 0) {
        ReadRiffTexts(window, start, texts);
    }
}

// Where the data after an ID3v2 tag at the start begins: its header, its
// frames and, in 2.4, its footer; 0 when the file does not begin with one.
uint64_t AfterId3v2(TagWindow* window) {
    const unsigned char* header = WindowFetch(window, 0, 10);
    if (header == nullptr || std::memcmp(header, "ID3", 3) != 0) return 0;
    const uint64_t size = Syncsafe(header + 6);
    const bool footer = header[3] == 4 && (header[5] & 0x10) != 0;
    return 10 + size + (footer ? 10 : 0);
}

}  // namespace

namespace {

// The sources in order, through one window, which reads the head of the
// file once; the window is left holding what the last source read.
void ReadSources(const TagFile& limited, TagWindow* window, TagTexts* texts) {
    const unsigned char* head = WindowFetch(window, 0, 3);
    if (head != nullptr && std::memcmp(head, "ID3", 3) == 0) {
        ReadId3v2TextsAfter(limited, window->bytes, window->length, texts);
        if (HasTagText(*texts)) return;
    }
    // Some writers put an ID3v2 tag in front of FLAC or WAV data.
    const uint64_t start = AfterId3v2(window);
    ClearTagTexts(texts);
    if (start < limited.size) ReadFormatAt(window, start, texts);
    if (HasTagText(*texts)) return;
    ClearTagTexts(texts);
    ReadApeTexts(window, texts);
    if (!HasTagText(*texts)) ClearTagTexts(texts);
}

}  // namespace

namespace {

// The sources under the file's budget; then, with `trailer` and no text
// found, the trailer.
void ReadTags(const TagFile& file, TagTexts* texts, TrackTag* trailer) {
    ClearTagTexts(texts);
    if (trailer != nullptr) ClearTrackTag(trailer);
    Budget budget = {&file, 0, 0};
    const TagFile limited = {&budget, ReadWithinBudget, file.size, file.shortfall};
    TagWindow window;
    WindowBegin(&window, &limited);
    ReadSources(limited, &window, texts);
    if (trailer == nullptr || HasTagText(*texts) || file.size < kTrailerSize) return;
    // The look for an APEv2 footer read the file's last 4 KiB; a source
    // that wins earlier returns above, so the end is mostly held.
    const uint64_t at = file.size - kTrailerSize;
    const unsigned char* bytes = WindowHeld(&window, at, kTrailerSize);
    unsigned char own[kTrailerSize];
    if (bytes == nullptr && file.read(file.context, at, own, sizeof(own)) == sizeof(own)) bytes = own;
    if (bytes != nullptr) TrackTagFromTrailer(bytes, trailer);
}

}  // namespace

void ReadFileTagTexts(const TagFile& file, TagTexts* texts) {
    ReadTags(file, texts, nullptr);
}

void ReadFileTags(const TagFile& file, TagTexts* texts, TrackTag* trailer) {
    ReadTags(file, texts, trailer);
}
