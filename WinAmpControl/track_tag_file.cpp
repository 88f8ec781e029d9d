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
