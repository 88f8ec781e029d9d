// ReadId3v2Texts and the caption built from what it finds, over any bytes
// as a track file: it reads only inside the file, within its budget of
// bytes and calls, and gives fields and a caption within their bounds.
//
// Input: the file's bytes. The file is a heap block of exactly its size, so
// that a read past it shows up (the reader's window is on its stack, under
// the same sanitizer).
#include "WinAmpControl/WinAmpControl_core.h"

#include "fuzz/tag_fuzz_support.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace fuzzing;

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
