// TrackTagFromTrailer, TagCaption and EntryCommand against what they must
// produce: the trailer copied or the tag cleared, a caption of at most 60
// bytes made of the two fields' texts, the command's digits.
//
// Input: up to 128 trailer bytes (zeros fill a shorter input), then 4 bytes
// for n.
#include "menus/menus_core.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::string FieldText(const char* field) {
    std::string text(field, kFieldWidth);
    return text.substr(0, text.find('\0'));
}

void CheckCaption(const TrackTag& tag) {
    // On the heap and of exactly its size, so a write past it shows up.
    std::unique_ptr<char[]> buffer(new char[kTagCaptionLimit + 1]);
    char* caption = buffer.get();
    size_t length = TagCaption(tag, *reinterpret_cast<char(*)[kTagCaptionLimit + 1]>(caption));
    if (length > kTagCaptionLimit) std::abort();
    if (caption[length] != '\0') std::abort();
    if (std::string(caption, length) != FieldText(tag.Artist) + FieldText(tag.Title)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char bytes[kTrailerSize] = {};
    std::memcpy(bytes, data, size < kTrailerSize ? size : kTrailerSize);
    std::unique_ptr<unsigned char[]> trailer(new unsigned char[kTrailerSize]);
    std::memcpy(trailer.get(), bytes, kTrailerSize);

    TrackTag tag;
    std::memset(&tag, 0xA5, sizeof(tag));
    bool is_tag = TrackTagFromTrailer(trailer.get(), &tag);
    if (is_tag != (std::memcmp(bytes, "TAG", 3) == 0)) std::abort();

    unsigned char expected[kTrailerSize] = {};
    if (is_tag) {
        std::memcpy(expected, bytes, kTrailerSize);
        if (expected[127] > 126) expected[127] = 126;
    } else {
        expected[0] = 'N';
        expected[1] = 'O';
        expected[127] = 126;
    }
    if (std::memcmp(&tag, expected, kTrailerSize) != 0) std::abort();
    CheckCaption(tag);

    // The caption of any 128 bytes, a tag or not.
    TrackTag raw;
    std::memcpy(&raw, bytes, kTrailerSize);
    CheckCaption(raw);

    if (size >= kTrailerSize + 4) {
        uint32_t bits;
        std::memcpy(&bits, data + kTrailerSize, 4);
        int32_t n = static_cast<int32_t>(bits);
        char command[16];
        EntryCommand(n, command);
        if (std::string(command) != "@@@" + std::to_string(n)) std::abort();
    }
    return 0;
}
