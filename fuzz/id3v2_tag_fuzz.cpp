// ReadId3v2Texts and the caption built from what it finds, over any bytes
// as a track file: it reads only inside the file, within its budget of
// bytes and calls, and gives fields and a caption within their bounds.
//
// Input: the file's bytes. The file is a heap block of exactly its size, so
// that a read past it shows up (the reader's window is on its stack, under
// the same sanitizer).
#include "WinAmpControl/WinAmpControl_core.h"
#include "menus/menus_core.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct File {
    const unsigned char* bytes;
    size_t size;
    int reads;
    uint64_t asked;
};

size_t Read(void* context, uint64_t offset, unsigned char* buffer, size_t size) {
    auto* file = static_cast<File*>(context);
    ++file->reads;
    file->asked += size;
    if (offset > file->size) std::abort();  // asked for bytes past the file
    size_t got = file->size - offset < size ? static_cast<size_t>(file->size - offset) : size;
    std::memcpy(buffer, file->bytes + offset, got);
    return got;
}

// One byte per character below 256, two above, "?" beyond 16 bits.
size_t Encode(uint32_t point, char (&bytes)[4]) {
    if (point > 0xFFFF) {
        bytes[0] = '?';
        return 1;
    }
    if (point >= 0x100) {
        bytes[0] = static_cast<char>(0x81 + (point >> 12));
        bytes[1] = static_cast<char>(0x40 | (point & 0x3F));  // a trail byte is never a blank
        return 2;
    }
    bytes[0] = static_cast<char>(point);
    return 1;
}

// Bytes 0x81 to 0x9F begin a double-byte character, as in code page 932.
bool IsLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0x9F;
}

const CodePage kCodePage = {Encode, IsLeadByte};

void CheckField(const TagText& text) {
    if (text.count > kTagFieldLimit) std::abort();
    if (text.count > 0 && text.points[0] == ' ') std::abort();  // leading blanks are dropped
    for (size_t i = 0; i < text.count; ++i) {
        if (text.points[i] < 32 || text.points[i] > 0x10FFFF) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size > 0 ? size : 1]);
    if (size > 0) std::memcpy(bytes.get(), data, size);
    File file = {bytes.get(), size, 0, 0};
    TagFile view = {&file, Read, size};
    TagTexts texts;
    ReadId3v2Texts(view, &texts);
    if (file.reads > kTagReadCalls || file.asked > kTagReadLimit) std::abort();
    CheckField(texts.artist);
    CheckField(texts.title);

    TrackTag trailer;
    ClearTrackTag(&trailer);
    if (size >= kTrailerSize) TrackTagFromTrailer(bytes.get() + size - kTrailerSize, &trailer);
    std::unique_ptr<char[]> buffer(new char[kBestCaptionLimit + 1]);
    char* caption = buffer.get();
    TagText no_title = {};
    size_t length = BestTagCaption(texts, trailer, no_title, kCodePage,
                                   *reinterpret_cast<char(*)[kBestCaptionLimit + 1]>(caption));
    if (length > kBestCaptionLimit || caption[length] != '\0' || std::strlen(caption) != length) std::abort();
    if (length > 0 && caption[length - 1] == ' ') std::abort();  // trailing blanks are dropped
    return 0;
}
