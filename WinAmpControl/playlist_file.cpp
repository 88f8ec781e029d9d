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
    if (where.named_by_player || where.pinned) {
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
// not count) or cannot be asked. The last write, not the creation: under
// Wine a file's creation time reads back as its last write, so no test
// there can tell the two apart.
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

void PinPlayerFolder(PlaylistFolder* folder) {
    if (folder->named_by_player || folder->pinned) return;
    folder->length = GetPlayerFolder(folder->path, sizeof(folder->path));
    folder->pinned = true;
}

size_t PlaylistFolderPath(const PlaylistFolder& folder, char (&path)[kPlayerFolderLimit + 1]) {
    if (folder.named_by_player) {
        std::memcpy(path, folder.path, folder.length + 1);
        return folder.length;
    }
    const size_t length = folder.pinned ? folder.length : GetPlayerFolder(path, sizeof(path));
    if (folder.pinned && length < sizeof(path)) std::memcpy(path, folder.path, length + 1);
    if (length >= sizeof(path)) {
        path[0] = '\0';
        return 0;
    }
    return length;
}

namespace {

// The playlist file's path into file_path, the player first asked to write
// the file when it is missing or its path too long to open (over 259
// characters it names no file here, whatever the system would say: Wine
// takes 260); false for such a path.
bool FindPlaylistFile(const PlaylistFolder& where, char (&file_path)[kMaxPlaylistPath + 1]) {
    if (!PlaylistFilePath(where, file_path) || !FileExists(file_path)) WritePlaylistFile();
    return PlaylistFilePath(where, file_path);
}

// Opens the playlist file to be read front to back; other programs may read
// it meanwhile but not write it.
HANDLE OpenPlaylistFile(const char* file_path) {
    return CreateFileA(file_path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Readies a scan of the file `where` chose: a byte-order mark is skipped in
// winamp.m3u8. Every x86-64 processor has SSE2; a 32-bit one is asked.
void PrepareScan(const PlaylistFolder& where, PlaylistScan* scan) {
    if (!kSse2Always) scan->sse2 = IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE;
    scan->skip_byte_order_mark = where.utf8;
}

// Entry n, and with `title` the "#EXTINF:" line before it.
bool ReadEntry(const PlaylistFolder& where, int32_t n, char** path, PlaylistScan* scan) {
    char file_path[kMaxPlaylistPath + 1];
    if (!FindPlaylistFile(where, file_path)) return false;
    HANDLE file = OpenPlaylistFile(file_path);
    if (file == INVALID_HANDLE_VALUE) return false;
    PrepareScan(where, scan);
    PlaylistScanBegin(scan, n);
    bool read_ok = ScanFile(file, scan);
    CloseHandle(file);
    // An entry too large to hold counts as unreadable.
    if (!read_ok || !PlaylistScanFinish(scan)) return false;
    *path = PlaylistScanTakeEntry(scan);
    return true;
}

bool ReadFromPlaylist(void* context, char* data, size_t size, size_t* got) {
    DWORD read = 0;
    if (!ReadFile(static_cast<HANDLE>(context), data, static_cast<DWORD>(size), &read, nullptr)) return false;
    *got = read;
    return true;
}

// The reader's one open: the file found once, and asked for once more when
// it is missing, as each ReadEntry does.
void OpenForPass(PlaylistReader* reader, PlaylistFolder* folder) {
    reader->opened = true;
    PinPlayerFolder(folder);
    char file_path[kMaxPlaylistPath + 1];
    if (!FindPlaylistFile(*folder, file_path)) return;
    PlaylistPass& pass = reader->pass;
    pass.block = static_cast<char*>(std::malloc(kReadBlockSize));
    if (pass.block == nullptr) return;
    reader->file = OpenPlaylistFile(file_path);
    if (reader->file == INVALID_HANDLE_VALUE) return;
    pass.block_size = kReadBlockSize;
    pass.read = ReadFromPlaylist;
    pass.context = reader->file;
    PrepareScan(*folder, &pass.scan);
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

PlaylistReader::PlaylistReader(bool want_title) {
    pass.scan.want_title = want_title;
}

PlaylistReader::~PlaylistReader() {
    EndPlaylistRead(this);
}

void EndPlaylistRead(PlaylistReader* reader) {
    reader->opened = true;  // nothing is opened after the end
    reader->pass.ended = true;
    if (reader->file != INVALID_HANDLE_VALUE) CloseHandle(reader->file);
    reader->file = INVALID_HANDLE_VALUE;
    if (reader->pass.block != nullptr) std::free(reader->pass.block);
    reader->pass.block = nullptr;
}

bool ReadNextPlaylistEntry(PlaylistReader* reader, PlaylistFolder* folder, int32_t n, char** path,
                           char (&title_line)[kTitleLineLimit], size_t* title_length) {
    *title_length = 0;
    if (!reader->opened) OpenForPass(reader, folder);
    if (reader->file == INVALID_HANDLE_VALUE) return false;
    PlaylistScan& scan = reader->pass.scan;
    const bool found = PlaylistPassNext(&reader->pass, n);
    // Closed as soon as no later entry can be read from it.
    if (reader->pass.ended) EndPlaylistRead(reader);
    if (!found) return false;
    std::memcpy(title_line, scan.title_line, scan.title_line_length);
    *title_length = scan.title_line_length;
    *path = PlaylistScanTakeEntry(&scan);
    return true;
}
