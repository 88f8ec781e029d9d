// Test bench for the real DLL: starts the stand-in shell with the plug-in
// and the stand-in player in their own processes, drives them the way a
// user and the shell would, and reads what each of them logged.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Paths of the built programs (Windows paths).
std::string ShellExe();
std::string PlayerExe();
std::string PluginDll();

// A fresh, empty folder for one test, removed by the destructor.
struct TempDir {
    explicit TempDir(const std::string& tag);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;  // ends with a backslash
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
std::vector<std::string> ReadLines(const std::string& path);
std::vector<std::string> SplitTabs(const std::string& line);
bool HasLine(const std::vector<std::string>& lines, const std::string& wanted);

// The shell's log lines for the plug-in's menu calls (MakeNamedMenu,
// MakeMenuItem, MakeSubmenu, ShowMenu); HostCalls adds GetBBWnd and the
// registration.
std::vector<std::string> MenuCalls(const std::vector<std::string>& log);
std::vector<std::string> HostCalls(const std::vector<std::string>& log);

// Waits until `done` is true, pumping this thread's messages; false on timeout.
template <typename Condition>
bool WaitFor(Condition done, DWORD timeout_ms = 20000) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeout_ms) return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(20);
    }
    return true;
}

// A child process; ended (if still running) by the destructor.
struct Process {
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    bool Start(const std::string& command_line, const std::string& folder = std::string());
    bool Running() const;
    bool WaitExit(DWORD timeout_ms);
    DWORD ExitCode() const;
    void Kill();
    HANDLE handle = nullptr;
};

// Runs a program to its end; gives its exit code, or -1.
int RunToEnd(const std::string& command_line, DWORD timeout_ms = 30000);

// True in a run with TRACKPICK_READ_ONCE=1: every plug-in folder's
// bbtpick.ini then reads the playlist once per menu (ReadPlaylistOnce=1,
// in its [General] section, or in one of its own), so that the same tests
// show that both ways of reading give the same menus.
bool ReadOnceRun();
// True in a run with TRACKPICK_KEEP_CAPTIONS=1: every plug-in folder's
// bbtpick.ini then keeps captions between menus (KeepCaptions=1), and the
// caption tables open each menu twice, the second from what was kept.
bool KeepCaptionsRun();
// `ini` with the lines of this run's settings (ReadPlaylistOnce,
// KeepCaptions); `ini` itself when the run sets none.
std::string WithRunSettings(const char* ini);

// A plug-in folder: a copy of the DLL named `dll_name` and, when given, a
// bbtpick.ini; gives the DLL's path.
std::string MakePluginFolder(const TempDir& dir, const char* ini = nullptr,
                             const std::string& name = "plugins", const std::string& dll_name = "bbtrackpick.dll");

// The stand-in shell, started with the plug-in at `dll`.
using Counts = std::map<std::string, long>;

struct Shell {
    Shell() = default;
    ~Shell();
    // Starts the shell and waits until its start-up plug-ins have begun.
    // `dll` empty: no plug-in at start. `extra` goes on the command line.
    bool Start(const TempDir& dir, const std::string& dll, const std::string& extra = std::string(),
               const std::string& folder = std::string());
    // Runs a control command on the shell's thread and waits for it, at most
    // `timeout_ms`; false when the shell has not answered by then.
    bool Command(const std::string& text, DWORD timeout_ms = 60000);
    // Queues a control command and returns at once ("done" is logged after).
    void CommandAsync(const std::string& text);
    bool WaitDone(const std::string& text, DWORD timeout_ms = 20000);
    // Lines of the shell's call log.
    std::vector<std::string> Log() const;
    // Log lines after the last "mark<TAB>label" line.
    std::vector<std::string> LogSince(const std::string& label) const;
    void Mark(const std::string& label);
    // The fault wrappers' "counts": calls per function and what the plug-in
    // holds (handles, keys, blocks, ...); empty when the shell logs none.
    std::map<std::string, long> ReadCounts();
    bool Quit();  // ends the plug-ins and the shell; true when it exited
    HWND window = nullptr;
    std::string log_path;
    Process process;
};

struct PlayerOptions {
    std::vector<std::string> tracks;
    long long position = 0;  // the player's 0-based index, as it replies it
    int status = 0;
    std::string extra;  // more options, e.g. "--m3u keep"
};

// The stand-in player with its installation folder in `folder`.
struct Player {
    Player() = default;
    ~Player();
    bool Start(const TempDir& dir, const std::string& folder, const PlayerOptions& options);
    std::vector<std::string> Log() const;
    // The player's log lines for messages only ("send ..." and "post ...").
    std::vector<std::string> Messages() const;
    void Stop();
    std::string log_path;
    Process process;
};

// Writes the player's uninstall entry: the quoted uninstall program in
// `folder` (`text` empty), or `text` exactly as its value.
//
// The player is a 32-bit program, so its entry lives in the registry's 32-bit
// view: a 64-bit test reaches it with kPlayerView (a 32-bit process sees only
// that view, and the flag changes nothing for it).
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp";
constexpr REGSAM kPlayerView = KEY_WOW64_32KEY;
bool InstallPlayer(const std::string& folder, const std::string& text = std::string(),
                   const std::string& type = std::string());
bool UninstallPlayer();

// The plug-in's hidden window, if one exists.
HWND FindPluginWindow();

// True when the tray holds the icon (window, id): modifying it succeeds.
bool TrayIconExists(HWND window, UINT id);

// True when this process can take the combination: nobody holds it.
bool HotkeyFree(UINT modifiers, UINT key);

// Presses a key combination the way a user does (SendInput).
void PressKeys(const std::vector<WORD>& modifiers, WORD key);

// Presses the keys and waits up to 5 s for `done`; presses again, three
// times at most, while it is not. On a desktop just made, Wine re-reads the
// key state from the X server when the X focus moves (a window of the
// player or the shell mapped at that moment), and the X server knows
// nothing of an injected modifier: the key can arrive without it. A hotkey
// that is not held fails all three.
bool PressKeysUntil(const std::vector<WORD>& modifiers, WORD key, const std::function<bool()>& done);

// "Z:" form of a path of the build machine.
std::string HostPath(const char* unix_path);

// A track's 128-byte tag trailer: "TAG", then title and artist (each cut or
// padded with zeros to 30 bytes), album, year, comment and a genre.
std::string TagTrailer(const std::string& title, const std::string& artist);

// The playlist menu's captions, in order, for a player of `tracks` (with
// its folder `player_folder`) and the plug-in with the settings `ini` (none:
// no bbtpick.ini) in a shell of its own. Adds a test failure and gives
// nothing when the player or the shell does not start. With `armed`, the
// plug-in's imports go through the fault harness's wrappers (held to the
// system's rules), and `fail` (a function's name) fails every call of it
// during the menu.
std::vector<std::string> PlaylistCaptions(const TempDir& dir, const std::string& player_folder,
                                          const std::vector<std::string>& tracks, const char* ini,
                                          bool armed = false, const std::string& fail = std::string());

}  // namespace bench
