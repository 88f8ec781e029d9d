#include "WinAmpControl.h"

bool ReadTrackTag(const char* path, TrackTag* tag) {
    ClearTrackTag(tag);
    if (!FileExists(path)) return false;

    // Never creates a file; the player and others may go on reading and writing it.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;

    unsigned char trailer[kTrailerSize];
    DWORD got = 0;
    LARGE_INTEGER size = {};
    LARGE_INTEGER position = {};
    // Only disk files have a trailer; a device or pipe name would block or never end.
    bool read_ok = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) &&
                   size.QuadPart >= static_cast<LONGLONG>(kTrailerSize);
    if (read_ok) {
        position.QuadPart = size.QuadPart - static_cast<LONGLONG>(kTrailerSize);
        read_ok = SetFilePointerEx(file, position, nullptr, FILE_BEGIN) &&
                  ReadFile(file, trailer, sizeof(trailer), &got, nullptr) && got == sizeof(trailer);
    }
    CloseHandle(file);
    if (!read_ok) return false;
    return TrackTagFromTrailer(trailer, tag);
}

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

void ReadTrackTags(const char* path, Id3v2Texts* id3v2, TrackTag* trailer) {
    id3v2->artist.count = 0;
    id3v2->title.count = 0;
    ClearTrackTag(trailer);
    if (!FileExists(path)) return;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size = {};
    // Only disk files have tags; a device or pipe name would block or never end.
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        TagFile tag_file = {file, ReadAt, static_cast<uint64_t>(size.QuadPart)};
        ReadId3v2Texts(tag_file, id3v2);
        const bool from_id3v2 = id3v2->artist.count > 0 || id3v2->title.count > 0;
        if (!from_id3v2 && size.QuadPart >= static_cast<LONGLONG>(kTrailerSize)) {
            unsigned char bytes[kTrailerSize];
            if (ReadAt(file, static_cast<uint64_t>(size.QuadPart) - kTrailerSize, bytes, sizeof(bytes)) ==
                sizeof(bytes)) {
                TrackTagFromTrailer(bytes, trailer);
            }
        }
    }
    CloseHandle(file);
}
