#include "menus_core.h"

#include <cstring>

namespace {

size_t FieldTextLength(const char* field) {
    const void* zero = std::memchr(field, '\0', kFieldWidth);
    return zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - field) : kFieldWidth;
}

}  // namespace

size_t TagCaption(const TrackTag& tag, char (&caption)[kTagCaptionLimit + 1]) {
    size_t artist = FieldTextLength(tag.Artist);
    size_t title = FieldTextLength(tag.Title);
    std::memcpy(caption, tag.Artist, artist);
    std::memcpy(caption + artist, tag.Title, title);
    caption[artist + title] = '\0';
    return artist + title;
}

void EntryCommand(int32_t n, char (&command)[16]) {
    // "@@@", a sign, at most 10 digits and the zero: 15 bytes.
    char digits[10];
    size_t count = 0;
    // The magnitude in 32 unsigned bits, so that -2147483648 has one too.
    uint32_t rest = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    size_t at = 0;
    command[at++] = '@';
    command[at++] = '@';
    command[at++] = '@';
    if (n < 0) command[at++] = '-';
    while (count > 0) command[at++] = digits[--count];
    command[at] = '\0';
}
