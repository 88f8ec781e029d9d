#include "WinAmpControl.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMaxPlaylistPath = 259;  // longer paths count as unopenable
const char kPlaylistName[] = "winamp.m3u";
const char kUtf8PlaylistName[] = "winamp.m3u8";  // kPlaylistName and an "8"
// 64 KiB a read: under Wine a heap block of 256 KiB comes as fresh pages at
// every call, which cost more than the reads a larger block saves; the
// menu reads the file once per item, so this is paid per item.
constexpr DWORD kReadBlockSize = 64 * 1024;

// The path of the file `name` in the playlist's folder; false when it is
// longer than a path that can be opened. A folder the player named is taken
// as it is; else the installation folder is looked up afresh.
bool FilePathIn(const PlaylistFolder& where, const char* name, size_t name_size,
                char (&path)[kMaxPlaylistPath + 1]) {
    size_t folder = where.length;
    if (where.named_by_player) {
        if (folder > kMaxPlaylistPath) return false;
        std::memcpy(path, where.path, folder);
    } else {
        folder = GetPlayerFolder(path, sizeof(path));
    }
    if (folder + name_size - 1 > kMaxPlaylistPath) return false;
    std::memcpy(path + folder, name, name_size);
    return true;
}

// The playlist's path: winamp.m3u, or winamp.m3u8 when the folder says so.
bool PlaylistFilePath(const PlaylistFolder& where, char (&path)[kMaxPlaylistPath + 1]) {
    return where.utf8 ? FilePathIn(where, kUtf8PlaylistName, sizeof(kUtf8PlaylistName), path)
                      : FilePathIn(where, kPlaylistName, sizeof(kPlaylistName), path);
}

// A file's last-write time; false when `path` names no file (a folder does
// not count) or cannot be asked.
bool FileWriteTime(const char* path, ULONGLONG* time) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    *time = (ULONGLONG{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
    return true;
}

// Two seconds in file time (100 ns): the player writes the two files one
// after the other, and some drives keep times in 2-second steps.
constexpr ULONGLONG kWriteTimeSlack = 2ULL * 10000000ULL;

// Scans an open playlist file for entry n. False on a read error or when
// there is no memory for the read.
bool ScanFile(HANDLE file, PlaylistScan* scan) {
    char* block = static_cast<char*>(std::malloc(kReadBlockSize));
    if (block == nullptr) return false;
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, block, kReadBlockSize, &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0 || PlaylistScanFeed(scan, block, got)) break;
    }
    std::free(block);
    return ok;
}

}  // namespace

bool FileExists(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderExists(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void ChoosePlaylistFile(PlaylistFolder* folder) {
    folder->utf8 = false;
    char path[kMaxPlaylistPath + 1];
    ULONGLONG utf8_time = 0, ansi_time = 0;
    if (!FilePathIn(*folder, kUtf8PlaylistName, sizeof(kUtf8PlaylistName), path) || !FileWriteTime(path, &utf8_time)) {
        return;
    }
    // winamp.m3u beside it: the same path without its last letter, so the
    // folder is looked up once.
    path[std::strlen(path) - 1] = '\0';
    if (!FileWriteTime(path, &ansi_time)) {
        folder->utf8 = true;
        return;
    }
    folder->utf8 = utf8_time + kWriteTimeSlack >= ansi_time;
}

size_t PlaylistFolderPath(const PlaylistFolder& folder, char (&path)[kPlayerFolderLimit + 1]) {
    if (folder.named_by_player) {
        std::memcpy(path, folder.path, folder.length + 1);
        return folder.length;
    }
    const size_t length = GetPlayerFolder(path, sizeof(path));
    if (length >= sizeof(path)) {
        path[0] = '\0';
        return 0;
    }
    return length;
}

namespace {

// Entry n, and with `title` the "#EXTINF:" line before it.
bool ReadEntry(const PlaylistFolder& where, int32_t n, char** path, PlaylistScan* scan) {
    // A path too long to open names no file, whatever the system would say
    // (Wine takes 260 characters): the player is asked to write it all the same.
    char file_path[kMaxPlaylistPath + 1];
    if (!PlaylistFilePath(where, file_path) || !FileExists(file_path)) WritePlaylistFile();
    if (!PlaylistFilePath(where, file_path)) return false;

    // Other programs may read the file meanwhile but not write it.
    HANDLE file = CreateFileA(file_path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Every x86-64 processor has SSE2; a 32-bit one is asked.
    if (!kSse2Always) scan->sse2 = IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE;
    scan->skip_byte_order_mark = where.utf8;
    PlaylistScanBegin(scan, n);
    bool read_ok = ScanFile(file, scan);
    CloseHandle(file);
    // An entry too large to hold counts as unreadable.
    if (!read_ok || !PlaylistScanFinish(scan)) return false;
    *path = scan->entry;
    scan->entry = nullptr;
    return true;
}

}  // namespace

bool ReadPlaylistEntry(int32_t n, char** path) {
    return ReadPlaylistEntry(PlaylistFolder(), n, path);
}

bool ReadPlaylistEntry(const PlaylistFolder& folder, int32_t n, char** path) {
    PlaylistScan scan;
    return ReadEntry(folder, n, path, &scan);
}

bool ReadPlaylistEntryAndTitle(const PlaylistFolder& folder, int32_t n, char** path,
                               char (&title_line)[kTitleLineLimit], size_t* title_length) {
    PlaylistScan scan;
    scan.want_title = true;
    *title_length = 0;
    if (!ReadEntry(folder, n, path, &scan)) return false;
    std::memcpy(title_line, scan.title_line, scan.title_line_length);
    *title_length = scan.title_line_length;
    return true;
}
