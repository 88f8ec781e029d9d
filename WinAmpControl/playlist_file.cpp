#include "WinAmpControl.h"

#include <memory>
#include <new>

namespace {

constexpr size_t kMaxPlaylistPath = 259;     // longer paths count as unopenable
// 64 KiB a read: under Wine a heap block of 256 KiB comes as fresh pages at
// every call, which cost more than the reads a larger block saves; the
// menu reads the file once per item, so this is paid per item.
constexpr DWORD kReadBlockSize = 64 * 1024;

std::string PlaylistFilePath() {
    return GetPlayerFolder() + "winamp.m3u";
}

// Scans an open playlist file for entry n. False on a read error.
bool ScanFile(HANDLE file, PlaylistScan* scan) {
    std::unique_ptr<char[]> block(new char[kReadBlockSize]);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, block.get(), kReadBlockSize, &got, nullptr)) return false;
        if (got == 0) return true;
        if (PlaylistScanFeed(scan, block.get(), got)) return true;
    }
}

}  // namespace

bool FileExists(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool ReadPlaylistEntry(int32_t n, std::string* path) {
    // A path too long to open names no file, whatever the system would say
    // (Wine takes 260 characters): the player is asked to write it all the same.
    std::string file_path = PlaylistFilePath();
    if (file_path.size() > kMaxPlaylistPath || !FileExists(file_path.c_str())) WritePlaylistFile();
    file_path = PlaylistFilePath();
    if (file_path.size() > kMaxPlaylistPath) return false;

    // Other programs may read the file meanwhile but not write it.
    HANDLE file = CreateFileA(file_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    PlaylistScan scan;
    PlaylistScanBegin(&scan, n);
    bool read_ok = false;
    try {
        read_ok = ScanFile(file, &scan);
    } catch (const std::bad_alloc&) {
        read_ok = false;  // an entry too large to hold counts as unreadable
    }
    CloseHandle(file);
    if (!read_ok || !PlaylistScanFinish(&scan)) return false;
    path->swap(scan.entry);
    return true;
}
