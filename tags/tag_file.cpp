#include <windows.h>

#include "../WinAmpControl/WinAmpControl.h"
#include "tags.h"

namespace {

// Reads at an offset of an open file: the tag reader's view of it. The
// offset goes with the read (a synchronous handle reads there), one call
// instead of a move and a read.
size_t ReadAt(void* context, uint64_t offset, unsigned char* buffer, size_t size) {
    HANDLE file = static_cast<HANDLE>(context);
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (size > 0xFFFFFFFFu || !ReadFile(file, buffer, static_cast<DWORD>(size), &got, &at)) return 0;
    return got;
}

}  // namespace

void ReadTrackTags(const char* path, TagTexts* texts, TrackTag* trailer) {
    TrackName name;
    name.ansi = path;
    ReadTrackTags(name, texts, trailer);
}

void ReadTrackTags(const TrackName& name, TagTexts* texts, TrackTag* trailer) {
    ClearTagTexts(texts);
    ClearTrackTag(trailer);
    HANDLE file = OpenTrackFile(name);
    if (file == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size = {};
    // Only disk files have tags; a device or pipe name would block or never end.
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        TagFile tag_file = {file, ReadAt, static_cast<uint64_t>(size.QuadPart)};
        ReadFileTags(tag_file, texts, trailer);
    }
    CloseHandle(file);
}
