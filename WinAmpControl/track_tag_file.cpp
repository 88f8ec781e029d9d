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

bool ReadTrackTagOf(HANDLE file, TrackTag* tag, TrackRead* read) {
    ClearTrackTag(tag);
    if (read != nullptr) read->whole = false;
    if (file == INVALID_HANDLE_VALUE) return false;
    unsigned char trailer[kTrailerSize];
    DWORD got = 0;
    LARGE_INTEGER size = {};
    LARGE_INTEGER position = {};
    // Only disk files have a trailer; a device or pipe name would block or never end.
    const bool sized = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size);
    bool read_ok = sized && size.QuadPart >= static_cast<LONGLONG>(kTrailerSize);
    if (read_ok) {
        position.QuadPart = size.QuadPart - static_cast<LONGLONG>(kTrailerSize);
        read_ok = SetFilePointerEx(file, position, nullptr, FILE_BEGIN) &&
                  ReadFile(file, trailer, sizeof(trailer), &got, nullptr) && got == sizeof(trailer);
    }
    // A file too short for a trailer is read whole too: it has none.
    if (read != nullptr && (read_ok || (sized && size.QuadPart < static_cast<LONGLONG>(kTrailerSize)))) {
        read->whole = OpenFileStamp(file, size.QuadPart, &read->stamp);
    }
    CloseHandle(file);
    if (!read_ok) return false;
    return TrackTagFromTrailer(trailer, tag);
}

bool ReadTrackTag(const TrackName& name, TrackTag* tag, TrackRead* read) {
    return ReadTrackTagOf(OpenTrackFile(name), tag, read);
}

namespace {

uint64_t Whole64(DWORD high, DWORD low) {
    return (static_cast<uint64_t>(high) << 32) | low;
}

}  // namespace

bool OpenFileStamp(HANDLE file, LONGLONG size, FileStamp* stamp) {
    FILETIME written = {};
    if (!GetFileTime(file, nullptr, nullptr, &written)) return false;
    stamp->size = static_cast<uint64_t>(size);
    stamp->write_time = Whole64(written.dwHighDateTime, written.dwLowDateTime);
    return true;
}

bool QueryTrackStamp(const TrackName& name, FileStamp* stamp) {
    if (!name.openable) return false;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    const BOOL found = name.wide ? GetFileAttributesExW(name.wide_path, GetFileExInfoStandard, &data)
                                 : GetFileAttributesExA(name.ansi, GetFileExInfoStandard, &data);
    if (!found || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    stamp->size = Whole64(data.nFileSizeHigh, data.nFileSizeLow);
    stamp->write_time = Whole64(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
    return true;
}

size_t TrackKey(const TrackName& name, unsigned char (&key)[kKeptKeyBytes]) {
    if (!name.openable) return 0;
    return NameKey(name.wide ? reinterpret_cast<const char16_t*>(name.wide_path) : nullptr, name.ansi, key);
}
