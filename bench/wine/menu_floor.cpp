// The floor of a playlist menu's work on this platform: the least a menu of
// N items must do, done as plainly as it can be, in a process of its own
// against the player's window in another. It asks the player to write its
// playlist, reads winamp.m3u once (whole, in one read), and for each entry
// opens the track, reads its last 128 bytes, closes it and asks the player
// for its position (one sent message per item, as the menu's check mark
// needs). It builds no caption and makes no menu.
//   menu_floor PLAYLIST_FILE OUT_FILE [each|once|kept]
// each (the default): as above. once: the position asked once, before the
// first entry. kept: the position asked once, and for each entry one
// attributes query (size and last-write time) in place of the open and the
// read, as a menu whose tracks are all unchanged since the last one needs.
// Writes "floor<TAB>items<TAB>microseconds" (the work after the start-up)
// into OUT_FILE.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr LPARAM kWritePlaylist = 120;
constexpr LPARAM kGetPosition = 125;

double Seconds() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LRESULT Ask(HWND player, LPARAM what) {
    DWORD_PTR reply = 0;
    SendMessageTimeoutA(player, WM_USER, 0, what, SMTO_ABORTIFHUNG, 5000, &reply);
    return static_cast<LRESULT>(reply);
}

// The whole file in one block from malloc, with a zero after it; null when
// it cannot be read.
char* ReadWhole(const char* path, DWORD* size) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    *size = GetFileSize(file, nullptr);
    char* data = static_cast<char*>(std::malloc(*size + 1));
    DWORD got = 0;
    if (data == nullptr || !ReadFile(file, data, *size, &got, nullptr) || got != *size) {
        std::free(data);
        data = nullptr;
    } else {
        data[*size] = '\0';
    }
    CloseHandle(file);
    return data;
}

void ReadTrailer(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    char trailer[128];
    DWORD got = 0;
    if (SetFilePointer(file, -128, nullptr, FILE_END) != INVALID_SET_FILE_POINTER) {
        ReadFile(file, trailer, sizeof(trailer), &got, nullptr);
    }
    CloseHandle(file);
}

}  // namespace

// Size and last-write time, the check of a kept caption.
void QueryStamp(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    GetFileAttributesExA(path, GetFileExInfoStandard, &data);
}

int main(int argc, char** argv) {
    const std::string mode = argc == 4 ? argv[3] : "each";
    if ((argc != 3 && argc != 4) || (mode != "each" && mode != "once" && mode != "kept")) {
        std::fprintf(stderr, "usage: menu_floor PLAYLIST_FILE OUT_FILE [each|once|kept]\n");
        return 2;
    }
    HWND player = FindWindowA("Winamp v1.x", nullptr);
    if (player == nullptr) {
        std::fprintf(stderr, "menu_floor: no player\n");
        return 1;
    }
    const double start = Seconds();
    Ask(player, kWritePlaylist);
    DWORD size = 0;
    char* data = ReadWhole(argv[1], &size);
    if (data == nullptr) {
        std::fprintf(stderr, "menu_floor: cannot read %s\n", argv[1]);
        return 1;
    }
    long items = 0;
    if (mode != "each") Ask(player, kGetPosition);
    for (char* line = data; line < data + size;) {
        char* end = static_cast<char*>(std::memchr(line, '\n', static_cast<size_t>(data + size - line)));
        if (end == nullptr) end = data + size;
        char* last = end;
        if (last > line && last[-1] == '\r') --last;
        *last = '\0';
        if (*line != '\0' && *line != '#') {
            if (mode == "kept") {
                QueryStamp(line);
            } else {
                ReadTrailer(line);
            }
            if (mode == "each") Ask(player, kGetPosition);
            ++items;
        }
        line = end + 1;
    }
    const double took = Seconds() - start;
    std::free(data);
    FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) return 1;
    std::fprintf(out, "floor\t%ld\t%.0f\n", items, took * 1e6);
    return std::fclose(out) == 0 ? 0 : 1;
}
