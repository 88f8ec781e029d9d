// Fuzz target for every tag reader at once, chosen by content as the menu
// chooses them, and the caption made from what they give and from a
// playlist title line: no read outside the file or the budget, every field
// within its bounds, the caption zero-terminated without trailing blanks.
//   input: the track file's bytes; the first line also serves as the
//   "#EXTINF:" line
#include "menus/menus_core.h"
#include "tags/tags_core.h"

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
    if (offset > file->size) std::abort();  // the readers never ask past the end
    size_t got = file->size - offset < size ? static_cast<size_t>(file->size - offset) : size;
    std::memcpy(buffer, file->bytes + offset, got);
    return got;
}

size_t Encode(uint32_t point, char (&bytes)[4]) {
    if (point > 0xFFFF) {
        bytes[0] = '?';
        return 1;
    }
    if (point >= 0x100) {
        bytes[0] = static_cast<char>(0x81 + (point >> 12));
        bytes[1] = static_cast<char>(0x40 | (point & 0x3F));
        return 2;
    }
    bytes[0] = static_cast<char>(point);
    return 1;
}

bool IsLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0x9F;
}

const CodePage kCodePage = {Encode, IsLeadByte};

void CheckField(const TagText& text) {
    if (text.count > kTagFieldLimit) std::abort();
    if (text.count > 0 && text.points[0] == ' ') std::abort();  // leading blanks are dropped
    for (size_t i = 0; i < text.count; ++i) {
        if (text.points[i] < 32 || text.points[i] > (text.code_page ? 0xFFu : 0x10FFFFu)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so that ASan sees a read past it.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size > 0 ? size : 1]);
    if (size > 0) std::memcpy(bytes.get(), data, size);
    File file = {bytes.get(), size, 0, 0};
    TagFile view = {&file, Read, size};
    TagTexts texts;
    ReadFileTagTexts(view, &texts);
    if (file.reads > kTagReadCalls || file.asked > kTagReadLimit) std::abort();
    CheckField(texts.artist);
    CheckField(texts.title);

    const void* lf = std::memchr(bytes.get(), '\n', size);
    size_t line = lf != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(lf) - bytes.get()) : size;
    TagText title;
    ExtinfTitle(reinterpret_cast<const char*>(bytes.get()), line, &title);
    CheckField(title);

    TrackTag trailer;
    ClearTrackTag(&trailer);
    std::unique_ptr<char[]> buffer(new char[kBestCaptionLimit + 1]);
    char* caption = buffer.get();
    size_t length = BestTagCaption(texts, trailer, title, kCodePage,
                                   *reinterpret_cast<char(*)[kBestCaptionLimit + 1]>(caption));
    if (length > kBestCaptionLimit || caption[length] != '\0' || std::strlen(caption) != length) std::abort();
    if (length > 0 && caption[length - 1] == ' ') std::abort();
    return 0;
}
