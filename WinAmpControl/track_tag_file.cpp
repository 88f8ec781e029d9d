/*
 * Opens a track by its wide or ANSI name and reads its tag from the last kTrailerSize bytes of the
 * file. The tag is cleared before anything can fail, so a failed read leaves a cleared tag and not
 * old data.
 */
#include "WinAmpControl.h"

HANDLE OpenTrackFile(const TrackName& name) {
    if (!name.openable) return INVALID_HANDLE_VALUE;
    // Never creates a file; the player and others may go on reading and writing it.
    const DWORD access = GENERIC_READ, share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    if (name.wide) {
        // A missing path or a folder is turned away before the open.
        const DWORD attributes = GetFileAttributesW(name.wide_path);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return INVALID_HANDLE_VALUE;
        }
        return CreateFileW(name.wide_path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (!FileExists(name.ansi)) return INVALID_HANDLE_VALUE;
    return CreateFileA(name.ansi, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool ReadTrackTagOf(HANDLE file, TrackTag* tag) {
    ClearTrackTag(tag);
    if (file == INVALID_HANDLE_VALUE) return false;
    unsigned char trailer[kTrailerSize];
    DWORD got = 0;
    LARGE_INTEGER size = {};
    LARGE_INTEGER position = {};
    // Only disk files have a trailer; a device or pipe name would block or never end.
    bool read_ok = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) &&
                   size.QuadPart >= static_cast<LONGLONG>(kTrailerSize);
    if (read_ok) {
        // A file of exactly kTrailerSize bytes is read from offset 0.
        position.QuadPart = size.QuadPart - static_cast<LONGLONG>(kTrailerSize);
        read_ok = SetFilePointerEx(file, position, nullptr, FILE_BEGIN) &&
                  ReadFile(file, trailer, sizeof(trailer), &got, nullptr) && got == sizeof(trailer);
    }
    // The handle is closed whether or not the read worked, so the caller must not use or close it
    // afterwards.
    CloseHandle(file);
    if (!read_ok) return false;
    return TrackTagFromTrailer(trailer, tag);
}

bool ReadTrackTag(const TrackName& name, TrackTag* tag) {
    return ReadTrackTagOf(OpenTrackFile(name), tag);
}

bool ReadTrackTag(const char* path, TrackTag* tag) {
    TrackName name;
    name.ansi = path;
    return ReadTrackTag(name, tag);
}
