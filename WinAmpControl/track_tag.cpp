/*
 * Turns a file's trailer into a tag: without the TAG mark the result is a cleared tag, and a genre
 * above kHighestGenre is lowered to it.
 */
#include "WinAmpControl_core.h"

#include <cstring>

void ClearTrackTag(TrackTag* tag) {
    std::memset(tag, 0, sizeof(*tag));
    tag->TagId[0] = 'N';
    tag->TagId[1] = 'O';
    tag->Genre = kHighestGenre;
}

bool TrackTagFromTrailer(const unsigned char* trailer, TrackTag* tag) {
    if (trailer[0] != 'T' || trailer[1] != 'A' || trailer[2] != 'G') {
        ClearTrackTag(tag);
        return false;
    }
    std::memcpy(tag, trailer, sizeof(*tag));
    if (tag->Genre > kHighestGenre) tag->Genre = kHighestGenre;
    return true;
}
