// The stand-in media player: a window of the player's class that answers the
// player's window messages from a playlist given on the command line, writes
// winamp.m3u on request and logs every message it gets. With --install or
// --uninstall it only writes or removes the player's uninstall entry.
//
// --generation picks where it keeps the playlist, as the real player's
// generations do: 1.0 writes winamp.m3u into its installation folder
// (--folder) and names no folder; 2.90 writes it into its settings folder
// and names that folder when asked (WM_USER 335); 5.11 writes it into its
// playlist folder and names both (337 and 335). A portable player is one
// whose uninstall entry was never written. The answers are addresses of
// texts in this process's memory; for the tests they can be placed high,
// at a page's end before an unreadable range, across a page boundary,
// without their zero there, at an address where nothing is mapped, or
// replaced by another text.
//
// --unicode makes it a Unicode build, as every current player is: its
// tracks and titles are UTF-8, and it writes winamp.m3u8 in UTF-8 after
// winamp.m3u, which gets what the code page holds of them (the platform's
// conversion: best fit, "?"); --m3u8-bom, --m3u8-age and --m3u8-age-ticks
// (100 ns more) shape winamp.m3u8,
// --relative lists tracks as a portable set-up does.
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr char kWindowClass[] = "Winamp v1.x";
constexpr char kWindowTitle[] = "Stand-in player";
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp";
constexpr char kUsage[] =
    "usage: standin_player [--folder DIR] [--track PATH]... [--playlist FILE]... [--length N]\n"
    "         [--position N] [--status S] [--m3u write|keep|none] [--log FILE]\n"
    "         [--ready-event NAME] [--hang-after K] [--exit-after K] [--fixed-status] [--not-running]\n"
    "         [--move-after K --move-to N]\n"
    "         [--generation 1.0|2.90|5.11] [--settings-folder DIR] [--playlist-folder DIR]\n"
    "         [--settings-folder-text TEXT] [--playlist-folder-text TEXT]\n"
    "         [--settings-folder-at PLACE] [--playlist-folder-at PLACE]\n"
    "         [--unicode [--m3u8-bom] [--m3u8-age MS] [--m3u8-age-ticks T]] [--relative]\n"
    "           PLACE: heap (default), high (above 2 GiB), page-end (the zero is the last byte\n"
    "           before an unreadable range), unterminated (no zero before that range), unmapped,\n"
    "           page-cross (the text begins 20 bytes before a page boundary)\n"
    "       standin_player --install [--install-string TEXT] [--install-type sz|expand|dword|binary] [--folder DIR]\n"
    "       standin_player --uninstall\n";

constexpr LRESULT kVersion = 0x5666;
constexpr LPARAM kIpcGetVersion = 0;
constexpr LPARAM kIpcGetStatus = 104;
constexpr LPARAM kIpcWritePlaylist = 120;
constexpr LPARAM kIpcSelectEntry = 121;
constexpr LPARAM kIpcGetLength = 124;
constexpr LPARAM kIpcGetPosition = 125;
constexpr LPARAM kIpcGetSettingsFolder = 335;
constexpr LPARAM kIpcGetPlaylistFolder = 337;
constexpr WPARAM kCommandPlay = 40045;
constexpr WPARAM kCommandPause = 40046;
constexpr WPARAM kCommandStop = 40047;
constexpr uint32_t kStopped = 0;
constexpr uint32_t kPlaying = 1;
constexpr uint32_t kPaused = 3;

enum class M3uMode { Write, Keep, None };
enum class Generation { Oldest, Settings, Playlist };  // 1.0, 2.90, 5.11
enum class Placement { Heap, High, PageEnd, Unterminated, Unmapped, PageCross };

// A folder the player names when asked: where its text lives, and the text.
struct FolderAnswer {
    std::string folder;  // the real folder
    bool textGiven = false;
    std::string text;    // answered in place of the folder's path
    Placement placement = Placement::Heap;
    std::string heap;    // the text in the heap (Placement::Heap)
    uintptr_t address = 0;
};

// The player's state, set from the command line.
std::string g_folder;
Generation g_generation = Generation::Oldest;
FolderAnswer g_settingsAnswer;
FolderAnswer g_playlistAnswer;
std::vector<std::string> g_tracks;
std::map<size_t, std::string> g_titles;  // titles given in a --playlist file, by index
bool g_lengthGiven = false;
bool g_fixedStatus = false;  // play, pause and stop leave the status as set
bool g_notRunning = false;   // answers 0 to the running (version) query, all else as usual
// A Unicode build: tracks and titles are UTF-8; winamp.m3u8 is written in
// UTF-8 beside winamp.m3u in the code page (best fit, "?" for the rest).
bool g_unicode = false;
bool g_m3u8Mark = false;   // winamp.m3u8 begins with a byte-order mark
bool g_m3u8AgeGiven = false;
uint32_t g_m3u8Age = 0;  // ms: winamp.m3u8 dated this much before winamp.m3u (an older build's leftover)
uint32_t g_m3u8AgeTicks = 0;  // and this many 100 ns more
bool g_relative = false;   // entries under the playlist's folder or on its drive written relative
uint32_t g_length = 0;
uint32_t g_position = 0;
uint32_t g_status = kStopped;
M3uMode g_m3uMode = M3uMode::Write;
HANDLE g_log = INVALID_HANDLE_VALUE;
bool g_hangGiven = false;
uint32_t g_hangAfter = 0;
bool g_exitGiven = false;
uint32_t g_exitAfter = 0;
uint32_t g_sentAnswered = 0;
bool g_moveGiven = false;
uint32_t g_moveAfter = 0;  // position answers before the player moves on
uint32_t g_moveTo = 0;
uint32_t g_positionAnswers = 0;
HWND g_window = nullptr;
HFONT g_normalFont = nullptr;
HFONT g_boldFont = nullptr;

void PrintError(const std::string& text) {
    fputs(text.c_str(), stderr);
    fflush(stderr);
}

// A start that fails says why: the call, its error code, and the display
// and the session (prefix) it ran in.
void PrintStartFailure(const char* what, const char* call) {
    const DWORD error = GetLastError();
    char display[64] = "none", prefix[MAX_PATH] = "none";
    GetEnvironmentVariableA("DISPLAY", display, sizeof(display));
    GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof(prefix));
    PrintError(std::string("standin_player: cannot ") + what + ": " + call + " failed with error " +
               std::to_string(error) + " (display " + display + ", prefix " + prefix + ")\n");
}

bool ParseNumber(const char* text, uint32_t* value) {
    if (text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long parsed = strtoull(text, &end, 10);
    if (*end != '\0' || errno != 0 || parsed > 0xFFFFFFFFull) return false;
    *value = static_cast<uint32_t>(parsed);
    return true;
}

std::string ExeFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::string();
    std::string folder(path, length);
    size_t slash = folder.find_last_of('\\');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

std::string JoinPath(const std::string& folder, const char* name) {
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
    return folder + "\\" + name;
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bytes->clear();
    char buffer[4096];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0) {
        bytes->append(buffer, got);
    }
    CloseHandle(file);
    return ok;
}

// One track path per line, LF or CR LF; lines of only blanks are skipped.
// A line "#EXTINF:SECONDS,TITLE" gives the next track's title, as a stream
// announces its name; other tracks are titled by their file name.
void AddPlaylistLines(const std::string& bytes) {
    static const char kExtinf[] = "#EXTINF:";
    std::string title;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, sizeof(kExtinf) - 1, kExtinf) == 0) {
            size_t comma = line.find(',');
            title = comma != std::string::npos ? line.substr(comma + 1) : std::string();
        } else if (line.find_first_not_of(" \t") != std::string::npos) {
            if (!title.empty()) g_titles[g_tracks.size()] = title;
            g_tracks.push_back(line);
            title.clear();
        }
        start = end + 1;
    }
}

// The file name without folder and extension, as the player shows a track
// it has no tag for. Walks by character so a DBCS trail byte is not taken
// for a backslash.
std::string DisplayName(const std::string& path) {
    size_t start = 0;
    size_t dot = std::string::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (!g_unicode && IsDBCSLeadByte(c) && i + 1 < path.size()) {
            ++i;
        } else if (c == '\\' || c == '/') {
            start = i + 1;
            dot = std::string::npos;
        } else if (c == '.') {
            dot = i;
        }
    }
    size_t end = dot == std::string::npos ? path.size() : dot;
    return path.substr(start, end - start);
}

// Each line goes out in one WriteFile so a reader never sees half a line.
void LogLine(const std::string& text) {
    if (g_log == INVALID_HANDLE_VALUE) return;
    std::string line = text + "\n";
    DWORD written = 0;
    WriteFile(g_log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void LogState() {
    LogLine("state position=" + std::to_string(g_position) + " status=" + std::to_string(g_status));
}

void Repaint() {
    if (g_window != nullptr) InvalidateRect(g_window, nullptr, TRUE);
}

uint32_t ReportedLength() {
    return g_lengthGiven ? g_length : static_cast<uint32_t>(g_tracks.size());
}

// Where this generation writes winamp.m3u.
const std::string& PlaylistFolder() {
    switch (g_generation) {
    case Generation::Settings: return g_settingsAnswer.folder;
    case Generation::Playlist: return g_playlistAnswer.folder;
    default: return g_folder;
    }
}

// UTF-8 as UTF-16, and UTF-16 as the code page the way the platform's
// conversion does it by default (best fit, "?" for what has none).
std::wstring Wide(const std::string& utf8) {
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(size > 0 ? size : 0, L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], size);
    return wide;
}

std::string InCodePage(const std::string& utf8) {
    const std::wstring wide = Wide(utf8);
    int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? size : 0, '\0');
    if (size > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &text[0], size, nullptr, nullptr);
    return text;
}

bool Equal(char a, char b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a == '/' ? '\\' : a) == lower(b == '/' ? '\\' : b);
}

bool StartsWith(const std::string& text, const std::string& start) {
    if (text.size() < start.size()) return false;
    for (size_t i = 0; i < start.size(); ++i) {
        if (!Equal(text[i], start[i])) return false;
    }
    return true;
}

// A track as a portable set-up lists it: relative to the playlist's folder
// when it lies under it, "\..." when it lies on the same drive.
std::string AsListed(const std::string& track) {
    if (!g_relative) return track;
    std::string folder = PlaylistFolder();
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    if (StartsWith(track, folder)) return track.substr(folder.size());
    if (folder.size() >= 2 && folder[1] == ':' && track.size() > 2 && StartsWith(track, folder.substr(0, 2)) &&
        (track[2] == '\\' || track[2] == '/')) {
        return track.substr(2);
    }
    return track;
}

bool WriteWhole(const std::string& path, const std::string& content) {
    bool ok = false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
             written == content.size();
        ok = CloseHandle(file) && ok;
    }
    LogLine((ok ? "wrote " : "failed to write ") + path);
    return ok;
}

// Dates a file's last write `ms` milliseconds and `ticks` 100 ns before another's.
void DateBefore(const std::string& path, const std::string& other, uint32_t ms, uint32_t ticks) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(other.c_str(), GetFileExInfoStandard, &data)) return;
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    ULARGE_INTEGER time;
    time.LowPart = data.ftLastWriteTime.dwLowDateTime;
    time.HighPart = data.ftLastWriteTime.dwHighDateTime;
    time.QuadPart -= uint64_t{ms} * 10000 + ticks;
    FILETIME before = {time.LowPart, time.HighPart};
    SetFileTime(file, nullptr, nullptr, &before);
    CloseHandle(file);
    LogLine("dated " + path + " " + std::to_string(ms) + " ms and " + std::to_string(ticks) + " x 100 ns before " +
            other);
}

void WritePlaylistFile() {
    std::string path = JoinPath(PlaylistFolder(), "winamp.m3u");
    if (g_m3uMode == M3uMode::None) {
        LogLine("skipped write");
        return;
    }
    if (g_m3uMode == M3uMode::Keep && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        LogLine("kept " + path);
        return;
    }
    std::string content = "#EXTM3U\r\n";
    for (size_t i = 0; i < g_tracks.size(); ++i) {
        auto title = g_titles.find(i);
        content += "#EXTINF:180," + (title != g_titles.end() ? title->second : DisplayName(g_tracks[i])) + "\r\n" +
                   AsListed(g_tracks[i]) + "\r\n";
    }
    if (!g_unicode) {
        WriteWhole(path, content);
        return;
    }
    // The code page's file first, then the UTF-8 one, as the player does.
    WriteWhole(path, InCodePage(content));
    const std::string utf8_path = path + "8";
    WriteWhole(utf8_path, (g_m3u8Mark ? "\xEF\xBB\xBF" : "") + content);
    if (g_m3u8AgeGiven) DateBefore(utf8_path, path, g_m3u8Age, g_m3u8AgeTicks);
}

LRESULT AnswerQuery(WPARAM wparam, LPARAM lparam) {
    switch (lparam) {
    case kIpcGetVersion:
        return g_notRunning ? 0 : kVersion;
    case kIpcGetStatus:
        return g_status;
    case kIpcWritePlaylist:
        WritePlaylistFile();
        LogState();
        return g_position;
    case kIpcSelectEntry:
        if (static_cast<uint32_t>(wparam) < g_tracks.size()) g_position = static_cast<uint32_t>(wparam);
        LogState();
        Repaint();
        return 0;
    case kIpcGetLength:
        return ReportedLength();
    case kIpcGetPosition: {
        // --move-after: the player moves on once it has answered that many times.
        const uint32_t position = g_position;
        if (g_moveGiven && ++g_positionAnswers == g_moveAfter) g_position = g_moveTo;
        return position;
    }
    case kIpcGetSettingsFolder:
        return g_generation != Generation::Oldest ? static_cast<LRESULT>(g_settingsAnswer.address) : 0;
    case kIpcGetPlaylistFolder:
        return g_generation == Generation::Playlist ? static_cast<LRESULT>(g_playlistAnswer.address) : 0;
    default:
        return 0;
    }
}

LRESULT RunCommand(WPARAM command) {
    if (g_fixedStatus && (command == kCommandPlay || command == kCommandPause || command == kCommandStop)) {
        // Keeps the status so that a client's answer to each status can be seen.
    } else if (command == kCommandPlay) {
        g_status = kPlaying;
    } else if (command == kCommandPause) {
        if (g_status == kPlaying) {
            g_status = kPaused;
        } else if (g_status == kPaused) {
            g_status = kPlaying;
        }
    } else if (command == kCommandStop) {
        g_status = kStopped;
    } else {
        return 0;
    }
    LogState();
    Repaint();
    return 0;
}

LRESULT HandlePlayerMessage(UINT message, WPARAM wparam, LPARAM lparam, bool sent);

// A sent message overtakes messages posted before it; handle those first so
// that the order of the log and of the state changes is the order in which
// the clients acted. Only posted messages are taken (PM_QS_POSTMESSAGE):
// paint stays generated, other sent messages stay queued, and a quit request
// is put back.
void HandleEarlierPostedMessages() {
    MSG msg;
    bool quit = false;
    WPARAM quitCode = 0;
    while (PeekMessageA(&msg, g_window, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE)) {
        if (msg.message == WM_QUIT) {
            quit = true;
            quitCode = msg.wParam;
        } else if (msg.message == WM_USER || msg.message == WM_COMMAND) {
            HandlePlayerMessage(msg.message, msg.wParam, msg.lParam, false);
        } else {
            DispatchMessageA(&msg);
        }
    }
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

LRESULT HandlePlayerMessage(UINT message, WPARAM wparam, LPARAM lparam, bool sent) {
    if (sent) HandleEarlierPostedMessages();
    LogLine(std::string(sent ? "send " : "post ") + (message == WM_USER ? "WM_USER " : "WM_COMMAND ") +
            std::to_string(static_cast<uint32_t>(wparam)) + " " + std::to_string(static_cast<uint32_t>(lparam)));
    if (sent) {
        if (g_exitGiven && g_sentAnswered == g_exitAfter) ExitProcess(0);
        if (g_hangGiven && g_sentAnswered == g_hangAfter) {
            for (;;) Sleep(1000);
        }
        ++g_sentAnswered;
    }
    return message == WM_COMMAND ? RunCommand(wparam) : AnswerQuery(wparam, lparam);
}

const char* StatusText() {
    switch (g_status) {
    case kStopped: return "Stopped";
    case kPlaying: return "Playing";
    case kPaused: return "Paused";
    default: return "Unknown status";
    }
}

void Paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, g_boldFont);
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    const int lineHeight = metrics.tmHeight + metrics.tmExternalLeading + 2;
    const int margin = 8;
    RECT line = {margin, margin, client.right - margin, margin + lineHeight};
    const UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER;

    DrawTextA(dc, StatusText(), -1, &line, format);
    SelectObject(dc, g_normalFont);
    std::string count = std::to_string(g_tracks.size()) + (g_tracks.size() == 1 ? " entry" : " entries");
    if (g_lengthGiven) count += ", reports " + std::to_string(g_length);
    DrawTextA(dc, count.c_str(), -1, &line, format | DT_RIGHT);
    OffsetRect(&line, 0, lineHeight + 2);
    MoveToEx(dc, margin, line.top - 2, nullptr);
    LineTo(dc, client.right - margin, line.top - 2);

    for (size_t i = 0; i < g_tracks.size() && line.top < client.bottom; ++i) {
        bool current = i == g_position;
        SelectObject(dc, current ? g_boldFont : g_normalFont);
        std::string number = std::string(current ? "> " : "") + std::to_string(i + 1) + ".";
        RECT numberBox = line;
        numberBox.right = line.left + 36;
        DrawTextA(dc, number.c_str(), -1, &numberBox, format | DT_RIGHT);
        RECT pathBox = line;
        pathBox.left = numberBox.right + 6;
        if (g_unicode) {
            const std::wstring wide = Wide(g_tracks[i]);
            DrawTextW(dc, wide.c_str(), -1, &pathBox, format | DT_PATH_ELLIPSIS);
        } else {
            DrawTextA(dc, g_tracks[i].c_str(), -1, &pathBox, format | DT_PATH_ELLIPSIS);
        }
        OffsetRect(&line, 0, lineHeight);
    }
    if (g_tracks.empty()) DrawTextA(dc, "(empty playlist)", -1, &line, format);
    SelectObject(dc, oldFont);
    EndPaint(window, &ps);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_USER:
    case WM_COMMAND:
        return HandlePlayerMessage(message, wparam, lparam, InSendMessage() != FALSE);
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

void MakeFonts() {
    LOGFONTA font = {};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    g_normalFont = CreateFontIndirectA(&font);
    font.lfWeight = FW_BOLD;
    g_boldFont = CreateFontIndirectA(&font);
}

int RunPlayer(const std::string& readyEvent) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kWindowClass;
    if (!RegisterClassA(&windowClass)) {
        PrintStartFailure("register the window class", "RegisterClassA");
        return 1;
    }
    MakeFonts();
    g_window = CreateWindowExA(0, kWindowClass, kWindowTitle, WS_OVERLAPPEDWINDOW, 40, 40, 420, 300,
                               nullptr, nullptr, instance, nullptr);
    if (g_window == nullptr) {
        PrintStartFailure("create the window", "CreateWindowExA");
        return 1;
    }
    // Not activated: the player comes up beside the shell and must not take
    // the keyboard from it.
    ShowWindow(g_window, SW_SHOWNOACTIVATE);
    UpdateWindow(g_window);

    if (!readyEvent.empty()) {
        HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, readyEvent.c_str());
        if (event == nullptr) {
            PrintError("standin_player: cannot open event " + readyEvent + "\n");
            return 1;
        }
        SetEvent(event);
        CloseHandle(event);
    }

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}

// ---- The answered texts in this process's memory ------------------------------

constexpr size_t kBlockSize = 64 * 1024;

// True when a read of `address` fails. Under Wine a no-access, reserved or
// freed page still reads; only a range Wine keeps unmapped does not, and on
// Windows a no-access page is enough too. So the placements that need
// memory no read gets look for it by reading.
bool Unreadable(uintptr_t address) {
    char byte = 0;
    SIZE_T got = 0;
    return !ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<LPCVOID>(address), &byte, 1, &got) || got != 1;
}

// The first free range of this process's memory followed by an unreadable
// one: the unreadable range's start, and a 64 KiB block committed right
// before it when `block` is given. 0 when there is none.
uintptr_t FindUnreadableEdge(char** block) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    uintptr_t at = reinterpret_cast<uintptr_t>(system.lpMinimumApplicationAddress);
    const uintptr_t top = reinterpret_cast<uintptr_t>(system.lpMaximumApplicationAddress);
    MEMORY_BASIC_INFORMATION region;
    while (at < top && VirtualQuery(reinterpret_cast<LPCVOID>(at), &region, sizeof region) == sizeof region) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(region.BaseAddress);
        const uintptr_t end = base + region.RegionSize;
        if (end <= at) break;
        if (region.State == MEM_FREE && region.RegionSize >= kBlockSize && end < top && Unreadable(end)) {
            if (block == nullptr) return end;
            void* made = VirtualAlloc(reinterpret_cast<void*>(end - kBlockSize), kBlockSize, MEM_RESERVE | MEM_COMMIT,
                                      PAGE_READWRITE);
            if (made == reinterpret_cast<void*>(end - kBlockSize) && !Unreadable(end - 1) && Unreadable(end)) {
                *block = static_cast<char*>(made);
                return end;
            }
            if (made != nullptr) VirtualFree(made, 0, MEM_RELEASE);
        }
        at = end;
    }
    return 0;
}

// Places the answer's text (with its zero, but for Unterminated) as asked
// and sets its address; false, with the reason on standard error, when this
// process's memory cannot give that placement, so that a test cannot pass
// by accident with a placement it did not get.
bool PlaceAnswer(FolderAnswer* answer, const char* name) {
    const std::string text = answer->textGiven ? answer->text : answer->folder;
    const std::string bytes = answer->placement == Placement::Unterminated ? text : text + std::string(1, '\0');
    auto fail = [name](const std::string& why) {
        PrintError(std::string("standin_player: the ") + name + " folder's text: " + why + "\n");
        return false;
    };
    switch (answer->placement) {
    case Placement::Heap:
        answer->heap = text;
        answer->address = reinterpret_cast<uintptr_t>(answer->heap.c_str());
        return true;
    case Placement::High: {
        // Top-down, in a large-address-aware process: above 2 GiB.
        char* block = static_cast<char*>(
            VirtualAlloc(nullptr, kBlockSize, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE));
        if (block == nullptr || bytes.size() > kBlockSize) return fail("no block");
        if (reinterpret_cast<uintptr_t>(block) < 0x80000000u) return fail("no memory above 2 GiB");
        std::memcpy(block, bytes.data(), bytes.size());
        answer->address = reinterpret_cast<uintptr_t>(block);
        return true;
    }
    case Placement::PageEnd:
    case Placement::Unterminated: {
        char* block = nullptr;
        const uintptr_t edge = FindUnreadableEdge(&block);
        if (edge == 0 || bytes.size() > kBlockSize) return fail("no readable block before an unreadable range");
        char* start = block + kBlockSize - bytes.size();
        std::memcpy(start, bytes.data(), bytes.size());
        answer->address = reinterpret_cast<uintptr_t>(start);
        return true;
    }
    case Placement::PageCross: {
        // Two readable pages; the text crosses from the first into the second.
        char* block = static_cast<char*>(VirtualAlloc(nullptr, kBlockSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        const size_t start = 4096 - 20;
        if (block == nullptr || start + bytes.size() > kBlockSize) return fail("no block");
        std::memcpy(block + start, bytes.data(), bytes.size());
        answer->address = reinterpret_cast<uintptr_t>(block + start);
        return true;
    }
    case Placement::Unmapped: {
        const uintptr_t edge = FindUnreadableEdge(nullptr);
        if (edge == 0 || !Unreadable(edge + 0x100)) return fail("no unreadable address");
        answer->address = edge + 0x100;
        return true;
    }
    }
    return false;
}

// A folder option with its environment references (%APPDATA%) expanded.
std::string ExpandFolder(const std::string& folder) {
    if (folder.find('%') == std::string::npos) return folder;
    char expanded[MAX_PATH * 4];
    DWORD length = ExpandEnvironmentStringsA(folder.c_str(), expanded, sizeof expanded);
    return length > 0 && length <= sizeof expanded ? std::string(expanded, length - 1) : folder;
}

bool ParsePlacement(const std::string& text, Placement* placement) {
    static const std::map<std::string, Placement> kNames = {{"heap", Placement::Heap},
                                                            {"high", Placement::High},
                                                            {"page-end", Placement::PageEnd},
                                                            {"unterminated", Placement::Unterminated},
                                                            {"unmapped", Placement::Unmapped},
                                                            {"page-cross", Placement::PageCross}};
    auto found = kNames.find(text);
    if (found == kNames.end()) return false;
    *placement = found->second;
    return true;
}

int Install(const std::string& text, const std::string& type) {
    DWORD valueType = REG_SZ;
    std::string data = text;
    if (type == "sz" || type == "expand") {
        if (type == "expand") valueType = REG_EXPAND_SZ;
        data.push_back('\0');
    } else if (type == "dword") {
        uint32_t number = 0;
        if (!ParseNumber(text.c_str(), &number)) {
            PrintError("standin_player: a dword value needs a decimal number\n");
            return 1;
        }
        valueType = REG_DWORD;
        data.assign(reinterpret_cast<const char*>(&number), sizeof number);
    } else {
        valueType = REG_BINARY;
    }
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        PrintError("standin_player: cannot create the uninstall key\n");
        return 1;
    }
    LONG result = RegSetValueExA(key, "UninstallString", 0, valueType, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        PrintError("standin_player: cannot write UninstallString\n");
        return 1;
    }
    return 0;
}

int Uninstall() {
    HKEY key = nullptr;
    LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_SET_VALUE, &key);
    if (result == ERROR_FILE_NOT_FOUND) return 0;
    if (result != ERROR_SUCCESS) return 1;
    result = RegDeleteValueA(key, "UninstallString");
    RegCloseKey(key);
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) return 1;
    result = RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND ? 0 : 1;
}

int UsageError(const std::string& problem) {
    PrintError("standin_player: " + problem + "\n");
    PrintError(kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool install = false;
    bool uninstall = false;
    bool installStringGiven = false;
    std::string installString;
    std::string installType = "sz";
    std::string logPath;
    std::string readyEvent;
    std::vector<std::string> playlistFiles;

    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--install") {
            install = true;
            continue;
        }
        if (option == "--uninstall") {
            uninstall = true;
            continue;
        }
        if (option == "--fixed-status") {
            g_fixedStatus = true;
            continue;
        }
        if (option == "--not-running") {
            g_notRunning = true;
            continue;
        }
        if (option == "--unicode" || option == "--m3u8-bom" || option == "--relative") {
            bool& flag = option == "--unicode" ? g_unicode : option == "--m3u8-bom" ? g_m3u8Mark : g_relative;
            flag = true;
            continue;
        }
        if (i + 1 >= argc) return UsageError("missing value or unknown option: " + option);
        const char* value = argv[++i];
        uint32_t* number = nullptr;
        if (option == "--folder") {
            g_folder = value;
        } else if (option == "--track") {
            g_tracks.push_back(value);
        } else if (option == "--playlist") {
            std::string bytes;
            if (!ReadWholeFile(value, &bytes)) {
                PrintError(std::string("standin_player: cannot read playlist ") + value + "\n");
                return 1;
            }
            AddPlaylistLines(bytes);
        } else if (option == "--length") {
            g_lengthGiven = true;
            number = &g_length;
        } else if (option == "--position") {
            number = &g_position;
        } else if (option == "--status") {
            number = &g_status;
        } else if (option == "--m3u") {
            std::string mode = value;
            if (mode == "write") {
                g_m3uMode = M3uMode::Write;
            } else if (mode == "keep") {
                g_m3uMode = M3uMode::Keep;
            } else if (mode == "none") {
                g_m3uMode = M3uMode::None;
            } else {
                return UsageError("unknown --m3u mode: " + mode);
            }
        } else if (option == "--log") {
            logPath = value;
        } else if (option == "--ready-event") {
            readyEvent = value;
        } else if (option == "--hang-after") {
            g_hangGiven = true;
            number = &g_hangAfter;
        } else if (option == "--move-after") {
            g_moveGiven = true;
            number = &g_moveAfter;
        } else if (option == "--move-to") {
            number = &g_moveTo;
        } else if (option == "--exit-after") {
            g_exitGiven = true;
            number = &g_exitAfter;
        } else if (option == "--m3u8-age") {
            g_m3u8AgeGiven = true;
            number = &g_m3u8Age;
        } else if (option == "--m3u8-age-ticks") {
            g_m3u8AgeGiven = true;
            number = &g_m3u8AgeTicks;
        } else if (option == "--generation") {
            std::string generation = value;
            if (generation == "1.0") {
                g_generation = Generation::Oldest;
            } else if (generation == "2.90") {
                g_generation = Generation::Settings;
            } else if (generation == "5.11") {
                g_generation = Generation::Playlist;
            } else {
                return UsageError("unknown --generation: " + generation);
            }
        } else if (option == "--settings-folder") {
            g_settingsAnswer.folder = value;
        } else if (option == "--playlist-folder") {
            g_playlistAnswer.folder = value;
        } else if (option == "--settings-folder-text" || option == "--playlist-folder-text") {
            FolderAnswer& answer = option == "--settings-folder-text" ? g_settingsAnswer : g_playlistAnswer;
            answer.textGiven = true;
            answer.text = value;
        } else if (option == "--settings-folder-at" || option == "--playlist-folder-at") {
            FolderAnswer& answer = option == "--settings-folder-at" ? g_settingsAnswer : g_playlistAnswer;
            if (!ParsePlacement(value, &answer.placement)) return UsageError(option + ": unknown place " + value);
        } else if (option == "--install-string") {
            installStringGiven = true;
            installString = value;
        } else if (option == "--install-type") {
            installType = value;
            if (installType != "sz" && installType != "expand" && installType != "dword" && installType != "binary") {
                return UsageError("unknown --install-type: " + installType);
            }
        } else {
            return UsageError("unknown option: " + option);
        }
        if (number != nullptr && !ParseNumber(value, number)) {
            return UsageError("not a number: " + option + " " + value);
        }
    }
    if (install && uninstall) return UsageError("--install and --uninstall exclude each other");

    if (g_folder.empty()) g_folder = ExeFolder();
    if (uninstall) return Uninstall();
    if (install || installStringGiven) {
        if (!installStringGiven) installString = "\"" + JoinPath(g_folder, "uninstall.exe") + "\"";
        return Install(installString, installType);
    }

    // A settings folder defaults to the installation folder, a playlist
    // folder to the settings folder, as the real player's do; either may
    // name the user's folders (%APPDATA%), and is made when missing.
    g_settingsAnswer.folder = ExpandFolder(g_settingsAnswer.folder);
    g_playlistAnswer.folder = ExpandFolder(g_playlistAnswer.folder);
    if (g_settingsAnswer.folder.empty()) g_settingsAnswer.folder = g_folder;
    if (g_playlistAnswer.folder.empty()) g_playlistAnswer.folder = g_settingsAnswer.folder;
    if (g_generation != Generation::Oldest) CreateDirectoryA(g_settingsAnswer.folder.c_str(), nullptr);
    if (g_generation == Generation::Playlist) CreateDirectoryA(g_playlistAnswer.folder.c_str(), nullptr);
    if (!PlaceAnswer(&g_settingsAnswer, "settings") || !PlaceAnswer(&g_playlistAnswer, "playlist")) return 1;

    if (!logPath.empty()) {
        g_log = CreateFileA(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (g_log == INVALID_HANDLE_VALUE) {
            PrintError("standin_player: cannot open log " + logPath + "\n");
            return 1;
        }
    }
    return RunPlayer(readyEvent);
}
