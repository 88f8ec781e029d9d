#include "menus_core.h"

#include <cstdio>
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
    std::snprintf(command, sizeof(command), "@@@%ld", static_cast<long>(n));
}
