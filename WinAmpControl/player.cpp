#include "WinAmpControl.h"

namespace {

constexpr LPARAM kIpcIsRunning = 0;
constexpr LPARAM kIpcGetStatus = 104;
constexpr LPARAM kIpcWritePlaylist = 120;
constexpr LPARAM kIpcSelectEntry = 121;
constexpr LPARAM kIpcGetLength = 124;
constexpr LPARAM kIpcGetPosition = 125;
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

}  // namespace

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
