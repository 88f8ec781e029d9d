#include <windows.h>

#include "../WinAmpControl/WinAmpControl.h"
#include "tags.h"

namespace {

// A track file as the readers read it: its handle, and the mark of a read
// that failed or came short within the file.
struct OpenTrack {
    HANDLE file;
    uint64_t size;
    bool shortfall;
};

// Reads at an offset of an open file: the tag reader's view of it. The
// offset goes with the read (a synchronous handle reads there), one call
// instead of a move and a read.
size_t ReadAt(void* context, uint64_t offset, unsigned char* buffer, size_t size) {
    auto* track = static_cast<OpenTrack*>(context);
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (size > 0xFFFFFFFFu || !ReadFile(track->file, buffer, static_cast<DWORD>(size), &got, &at)) {
        track->shortfall = true;
        return 0;
    }
    // Less than the file holds there: it changed, or the read failed on the way.
    const uint64_t held = offset < track->size ? track->size - offset : 0;
    if (got < size && got < held) track->shortfall = true;
    return got;
}

}  // namespace

void ReadTrackTags(const TrackName& name, TagTexts* texts, TrackTag* trailer, TrackRead* read) {
    ClearTagTexts(texts);
    ClearTrackTag(trailer);
    if (read != nullptr) read->whole = false;
    HANDLE file = OpenTrackFile(name);
    if (file == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size = {};
    // Only disk files have tags; a device or pipe name would block or never end.
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size)) {
        OpenTrack track = {file, static_cast<uint64_t>(size.QuadPart), false};
        if (size.QuadPart > 0) {
            TagFile tag_file = {&track, ReadAt, track.size, &track.shortfall};
            ReadFileTags(tag_file, texts, trailer);
        }
        if (read != nullptr && !track.shortfall) read->whole = OpenFileStamp(file, size.QuadPart, &read->stamp);
    }
    CloseHandle(file);
}
