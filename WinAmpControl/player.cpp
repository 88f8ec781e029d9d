#include "WinAmpControl.h"

#include <cstring>

namespace {

constexpr LPARAM kIpcIsRunning = 0;
constexpr LPARAM kIpcGetStatus = 104;
constexpr LPARAM kIpcWritePlaylist = 120;
constexpr LPARAM kIpcSelectEntry = 121;
constexpr LPARAM kIpcGetLength = 124;
constexpr LPARAM kIpcGetPosition = 125;
// Each answers the address, in the player's own memory, of a zero-terminated
// text: the folder it writes winamp.m3u into (5.11 and later), and its
// settings folder (2.90 and later), where it writes the file when it does
// not answer the first. An older player answers 0 to both.
constexpr LPARAM kIpcGetPlaylistFolder = 337;
constexpr LPARAM kIpcGetSettingsFolder = 335;
constexpr WPARAM kCommandPlay = 40045;
constexpr WPARAM kCommandPause = 40046;
constexpr WPARAM kCommandStop = 40047;

HWND FindPlayerWindow() {
    return FindWindowA("Winamp v1.x", nullptr);
}

// A refusal that comes this fast was no wait for an answer: the system took
// the player for hung.
constexpr DWORD kQuickRefusalMs = 100;
constexpr DWORD kRetryDelayMs = 50;

// Sends a query to the player and gives its reply, the player's 32-bit
// value (a 64-bit sender may see it sign- or zero-extended); 0 when there
// is no player or it does not answer in time.
uint32_t AskPlayer(HWND player, WPARAM wparam, LPARAM lparam) {
    if (player == nullptr) return 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD_PTR reply = 0;
        DWORD start = GetTickCount();
        if (SendMessageTimeoutA(player, WM_USER, wparam, lparam, SMTO_ABORTIFHUNG, kPlayerReplyTimeoutMs, &reply)) {
            return static_cast<uint32_t>(reply);
        }
        // A player idle for over five seconds and just woken by a command we
        // posted looks hung until it reads its queue again; a moment later it
        // answers. A really hung player is refused at once again.
        if (GetTickCount() - start >= kQuickRefusalMs) break;
        Sleep(kRetryDelayMs);
    }
    return 0;
}

uint32_t AskPlayer(WPARAM wparam, LPARAM lparam) {
    return AskPlayer(FindPlayerWindow(), wparam, lparam);
}

void PostCommand(HWND player, WPARAM command) {
    if (player != nullptr) PostMessageA(player, WM_COMMAND, command, 0);
}

// Pages are 4 KiB on every x86 and x64 Windows; a piece that stays within
// one also stays within any larger page.
constexpr size_t kPageSize = 4096;

// Reads the text at `address` in the player's process: true when a zero
// comes within kPlayerFolderLimit bytes, the text before it in `text`. The
// read goes a page at a time, so that a text that ends just before an
// unreadable page is still read, and stops at the first piece that cannot
// be read. The process is opened for reading its memory and nothing more.
bool ReadPlayerText(HWND player, uint32_t address, char (&text)[kPlayerFolderLimit], size_t* length) {
    DWORD process_id = 0;
    if (GetWindowThreadProcessId(player, &process_id) == 0 || process_id == 0) return false;
    HANDLE process = OpenProcess(PROCESS_VM_READ, FALSE, process_id);
    if (process == nullptr) return false;
    bool terminated = false;
    size_t got = 0;
    while (!terminated && got < sizeof(text)) {
        const uint64_t at = uint64_t{address} + got;
        const size_t piece = PlayerTextPiece(at, sizeof(text) - got, kPageSize);
        SIZE_T read = 0;
        if (piece == 0 ||
            !ReadProcessMemory(process, reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(at)), text + got, piece,
                               &read) ||
            read != piece) {
            break;
        }
        const void* zero = std::memchr(text + got, '\0', piece);
        if (zero != nullptr) {
            *length = static_cast<size_t>(static_cast<const char*>(zero) - text);
            terminated = true;
        }
        got += piece;
    }
    CloseHandle(process);
    return terminated;
}

// The folder the player's answer to `query` names, with a trailing
// backslash; false when it answers 0 or its text is not an existing
// absolute folder.
// *folder is set only when the answer counts.
bool AskPlayerFolder(HWND player, LPARAM query, PlaylistFolder* folder) {
    // The player is a 32-bit program: its address is the reply's low 32 bits.
    const uint32_t address = AskPlayer(player, 0, query);
    if (address == 0) return false;
    char text[kPlayerFolderLimit];
    size_t length = 0;
    if (!ReadPlayerText(player, address, text, &length) || !IsAbsoluteFolderPath(text, length)) return false;
    PlaylistFolder named;
    std::memcpy(named.path, text, length);
    if (text[length - 1] != '\\') named.path[length++] = '\\';
    named.path[length] = '\0';
    if (!FolderExists(named.path)) return false;
    named.length = length;
    named.named_by_player = true;
    *folder = named;
    return true;
}

}  // namespace

void AskPlaylistFolder(PlaylistFolder* folder) {
    *folder = PlaylistFolder();
    HWND player = FindPlayerWindow();
    if (player == nullptr) return;
    if (!AskPlayerFolder(player, kIpcGetPlaylistFolder, folder)) AskPlayerFolder(player, kIpcGetSettingsFolder, folder);
}

bool IsPlayerRunning() {
    return AskPlayer(0, kIpcIsRunning) != 0;
}

void WritePlaylistFile() {
    AskPlayer(0, kIpcWritePlaylist);
}

int32_t GetPlaybackStatus() {
    return static_cast<int32_t>(AskPlayer(0, kIpcGetStatus));
}

int32_t GetPlaylistPosition() {
    return static_cast<int32_t>(AskPlayer(0, kIpcGetPosition) + 1u);
}

int32_t GetPlaylistLength() {
    return static_cast<int32_t>(AskPlayer(0, kIpcGetLength));
}

void StopPlayback() {
    PostCommand(FindPlayerWindow(), kCommandStop);
}

void StartPlayback() {
    if (GetPlaylistLength() <= 0) return;
    HWND player = FindPlayerWindow();
    int32_t status = GetPlaybackStatus();
    if (status == 0) {
        PostCommand(player, kCommandPlay);
    } else if (status == 3) {
        PostCommand(player, kCommandPause);
    }
}

void PlayTrack(int32_t n) {
    StopPlayback();
    // n - 1 in 32 bits: entry 0 selects index 0xFFFFFFFF, as the player expects
    // it; a 64-bit sender's upper bits are zero and do not reach a 32-bit player.
    AskPlayer(static_cast<WPARAM>(static_cast<uint32_t>(n) - 1u), kIpcSelectEntry);
    StartPlayback();
}
