// Fuzz target for every tag reader at once, chosen by content as the menu
// chooses them, and the caption made from what they give and from a
// playlist title line: no read outside the file or the budget, every field
// within its bounds, the caption (with the trailer where the tags give
// nothing) zero-terminated without trailing blanks.
//   input: the track file's bytes; the first line also serves as the
//   "#EXTINF:" line

#include "fuzz/tag_fuzz_support.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so that ASan sees a read past it.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size > 0 ? size : 1]);
    if (size > 0) std::memcpy(bytes.get(), data, size);
    File file = {bytes.get(), size, 0, 0};
    TagFile view = {&file, Read, size};
    TagTexts texts;
    TrackTag trailer;
    ReadFileTags(view, &texts, &trailer);
    // The trailer may take one read of its own outside the budget.
    if (file.reads > kTagReadCalls + 1 || file.asked > kTagReadLimit + kTrailerSize) std::abort();
    CheckField(texts.artist);
    CheckField(texts.title);

    const void* lf = std::memchr(bytes.get(), '\n', size);
    size_t line = lf != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(lf) - bytes.get()) : size;
    TagText title;
    ExtinfTitle(reinterpret_cast<const char*>(bytes.get()), line, &title);
    CheckField(title);

    std::unique_ptr<char[]> buffer(new char[kBestCaptionLimit + 1]);
    char* caption = buffer.get();
    size_t length = BestTagCaption(texts, trailer, title, kCodePage,
                                   *reinterpret_cast<char(*)[kBestCaptionLimit + 1]>(caption));
    if (length > kBestCaptionLimit || caption[length] != '\0' || std::strlen(caption) != length) std::abort();
    if (length > 0 && caption[length - 1] == ' ') std::abort();
    return 0;
}
