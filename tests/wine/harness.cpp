#include "harness.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace bench {

namespace {

// Unique within this test run, so that parallel tests never share names.
std::string UniqueName(const std::string& tag) {
    // The process id separates parallel test processes and the counter separates calls within one,
    // so the first call for "shell" in process 1234 gives "tp-shell-1234-1". Keep tags short:
    // snprintf cuts the name at 95 characters, and the distinguishing part is at the end.
    static LONG counter = 0;
    char name[96];
    std::snprintf(name, sizeof(name), "tp-%s-%lu-%ld", tag.c_str(), GetCurrentProcessId(),
                  InterlockedIncrement(&counter));
    return name;
}

// Deletes depth first, because RemoveDirectoryA only removes an empty folder. The folder must end
// in a backslash, since the wildcard and the entry names are appended to it directly.
void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            // In a do-while loop, continue jumps to the condition, so FindNextFileA still moves
            // the search on.
            if (name == "." || name == "..") continue;
            std::string path = folder + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path + "\\");
            } else {
                // DeleteFileA refuses a read-only file, so the attributes are reset first.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &found));
        // The search handle has to be closed before the folder is removed, as an open one keeps
        // the folder in use.
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

HANDLE MakeReadyEvent(std::string* name) {
    *name = UniqueName("ready");
    // Manual reset and initially unset: once set, the event stays set, even if that happens before
    // the wait begins. The handle belongs to the caller until WaitReady takes it over and closes
    // it.
    return CreateEventA(nullptr, TRUE, FALSE, name->c_str());
}

// A backslash before the closing quote would escape it on a command line.
std::string WithoutTrailingBackslash(std::string folder) {
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

// Quotes one argument so that the C runtime's command-line parser gives it back unchanged.
std::string QuoteArgument(const std::string& argument) {
    std::string quoted = "\"";
    // Backslashes are held back until the next character is known, because they only need escaping
    // in front of a quote. A run of n before a quote becomes 2n+1, so one backslash and a quote
    // turn into three backslashes and a quote; before any other character the run is copied as it
    // is.
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted.push_back(c);
    }
    // The closing quote follows here, so a trailing run is doubled; otherwise its last backslash
    // would escape that quote.
    quoted.append(backslashes * 2, '\\');
    quoted.push_back('"');
    return quoted;
}

// Waits for the program to say it is ready, or to end; as long as that
// takes (the test's own limit bounds it). A program that ends first has
// said why on the standard error it shares with us; its exit code is added.
bool WaitReady(HANDLE event, const Process& process) {
    // The event comes first because the wait reports the lowest signalled index: a program that
    // became ready and then ended at once still counts as ready.
    HANDLE both[2] = {event, process.handle};
    DWORD woke = WaitForMultipleObjects(2, both, FALSE, INFINITE);
    CloseHandle(event);
    if (woke == WAIT_OBJECT_0) return true;
    DWORD code = 0;
    GetExitCodeProcess(process.handle, &code);
    std::fprintf(stderr, "harness: a stand-in ended before it was ready, exit code %lu (wait result %lu, error %lu)\n",
                 code, woke, GetLastError());
    return false;
}

}  // namespace

// Wine maps drive Z: to the Unix root by default, so "/opt/a.exe" becomes "Z:\opt\a.exe".
std::string HostPath(const char* unix_path) {
    std::string path = std::string("Z:") + unix_path;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

std::string ShellExe() { return HostPath(TRACKPICK_SHELL_EXE); }
std::string PlayerExe() { return HostPath(TRACKPICK_PLAYER_EXE); }
std::string PluginDll() { return HostPath(TRACKPICK_PLUGIN_DLL); }

TempDir::TempDir(const std::string& tag) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    // The path keeps its trailing backslash; RemoveTree depends on it, and file names are appended
    // to it without a separator.
    path = std::string(temp) + UniqueName(tag) + "\\";
    CreateDirectoryA(path.c_str(), nullptr);
}

TempDir::~TempDir() {
    RemoveTree(path);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::string ReadBytes(const std::string& path) {
    // Sharing for write and delete lets a log be read while the program that writes it still has
    // it open. A file that can't be opened gives the same empty string as an empty file.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes;
    char block[65536];
    DWORD got = 0;
    while (ReadFile(file, block, sizeof(block), &got, nullptr) && got > 0) bytes.append(block, got);
    CloseHandle(file);
    return bytes;
}

// Returns only lines that are complete with their newline, so "a\r\nb" gives just "a". Each call
// reads the file from the start, so the rest of a cut line turns up in a later call.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::string bytes = ReadBytes(path);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) break;  // a line still being written
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        // Without a further tab, the count wraps to a huge value and substr takes the rest of the
        // line. Empty fields are kept: "a\t\tb" gives three fields, and an empty line gives one
        // empty field.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

bool HasLine(const std::vector<std::string>& lines, const std::string& wanted) {
    for (const std::string& line : lines) {
        if (line == wanted) return true;
    }
    return false;
}

namespace {

std::vector<std::string> CallsNamed(const std::vector<std::string>& log, std::initializer_list<const char*> names) {
    std::vector<std::string> calls;
    for (const std::string& line : log) {
        // Compares the whole first field, so a name that is merely the beginning of another
        // doesn't match. A line without a tab is its own head.
        std::string head = line.substr(0, line.find('\t'));
        for (const char* name : names) {
            if (head == name) calls.push_back(line);
        }
    }
    return calls;
}

}  // namespace

std::vector<std::string> MenuCalls(const std::vector<std::string>& log) {
    return CallsNamed(log, {"MakeNamedMenu", "MakeMenuItem", "MakeSubmenu", "ShowMenu"});
}

std::vector<std::string> HostCalls(const std::vector<std::string>& log) {
    return CallsNamed(log, {"GetBBWnd", "MakeNamedMenu", "MakeMenuItem", "MakeSubmenu", "ShowMenu", "register"});
}

Process::~Process() {
    Kill();
}

// The handle is overwritten without being closed, so a Process that has been started needs a Kill
// before it is started again.
bool Process::Start(const std::string& command_line, const std::string& folder) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    // CreateProcessA takes a non-const command line, hence the copy. With no application name
    // given, the program is the first token of the line, which is why callers put its path in
    // quotes.
    std::string line = command_line;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
        return false;
    }
    // Only the process handle is used later; the thread handle would otherwise stay open.
    CloseHandle(info.hThread);
    handle = info.hProcess;
    return true;
}

bool Process::Running() const {
    // Asks the handle rather than the exit code, because a program may itself end with the value
    // of STILL_ACTIVE.
    return handle != nullptr && WaitForSingleObject(handle, 0) == WAIT_TIMEOUT;
}

bool Process::WaitExit(DWORD timeout_ms) {
    return handle != nullptr && WaitForSingleObject(handle, timeout_ms) == WAIT_OBJECT_0;
}

// Gives STILL_ACTIVE while the program runs, but also before Start and after Kill, when there is
// no handle. Read the code before calling Kill.
DWORD Process::ExitCode() const {
    DWORD code = STILL_ACTIVE;
    if (handle != nullptr) GetExitCodeProcess(handle, &code);
    return code;
}

void Process::Kill() {
    if (handle == nullptr) return;
    if (Running()) {
        TerminateProcess(handle, 9);
        // TerminateProcess returns before the process is gone. Waiting lets its files be closed,
        // so that the temporary folder can be deleted afterwards.
        WaitForSingleObject(handle, 10000);
    }
    CloseHandle(handle);
    handle = nullptr;
}

// Returns -1 both when the program can't be started and when it runs out of time; in the second
// case the Process destructor ends it on the way out.
int RunToEnd(const std::string& command_line, DWORD timeout_ms) {
    Process process;
    if (!process.Start(command_line)) return -1;
    if (!process.WaitExit(timeout_ms)) return -1;
    return static_cast<int>(process.ExitCode());
}

bool ReadOnceRun() {
    const char* value = std::getenv("TRACKPICK_READ_ONCE");
    return value != nullptr && std::string(value) == "1";
}

bool KeepCaptionsRun() {
    const char* value = std::getenv("TRACKPICK_KEEP_CAPTIONS");
    return value != nullptr && std::string(value) == "1";
}

namespace {

// `ini` (none: no file) with `line` in its [General] section.
std::string WithSetting(const char* ini, const std::string& line) {
    // The line must bring its own line ending, as nothing is added after it here or at the
    // insertion below.
    if (ini == nullptr) return "[General]\r\n" + line;
    std::string text = ini;
    std::string lower = text;  // section names are matched in any case
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Lowering the case byte by byte keeps the length, so a position found in the copy is valid in
    // the original text.
    const size_t section = lower.find("[general]");
    const size_t end = section == std::string::npos ? std::string::npos : text.find('\n', section);
    if (end == std::string::npos) return text + "\r\n[General]\r\n" + line;
    // Inserts directly below the section header, ahead of the keys already there:
    // "[General]\r\nA=1\r\n" with "B=2\r\n" becomes "[General]\r\nB=2\r\nA=1\r\n".
    return text.insert(end + 1, line);
}

}  // namespace

std::string WithRunSettings(const char* ini) {
    std::string text = ini != nullptr ? ini : "";
    // Keeps "no file" apart from "an empty file". With a null ini and both settings on, the first
    // call creates the section and the second inserts above it, giving [General], KeepCaptions=1,
    // ReadPlaylistOnce=1.
    bool any = ini != nullptr;
    if (ReadOnceRun()) {
        text = WithSetting(any ? text.c_str() : nullptr, "ReadPlaylistOnce=1\r\n");
        any = true;
    }
    if (KeepCaptionsRun()) {
        text = WithSetting(any ? text.c_str() : nullptr, "KeepCaptions=1\r\n");
        any = true;
    }
    return text;
}

// Returns the path of the copied DLL, not of the folder. With a null ini and neither run setting
// on, no ini file is written, so the plugin can be tested without one.
std::string MakePluginFolder(const TempDir& dir, const char* ini, const std::string& name,
                             const std::string& dll_name) {
    std::string folder = dir.path + name + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    CopyFileA(PluginDll().c_str(), (folder + dll_name).c_str(), FALSE);
    if (ini != nullptr || ReadOnceRun() || KeepCaptionsRun()) WriteBytes(folder + "bbtpick.ini", WithRunSettings(ini));
    return folder + dll_name;
}

Shell::~Shell() {
    if (process.Running()) Quit();
}

bool Shell::Start(const TempDir& dir, const std::string& dll, const std::string& extra, const std::string& folder) {
    // One unique title serves both as the name of the log file and as the means of finding the
    // window below.
    std::string title = UniqueName("shell");
    log_path = dir.path + title + ".log";
    std::string event_name;
    HANDLE ready = MakeReadyEvent(&event_name);
    std::string line = "\"" + ShellExe() + "\" --no-run --title " + title + " --log \"" + log_path +
                       "\" --ready-event " + event_name;
    if (!dll.empty()) line += " --plugin \"" + dll + "\"";
    if (!extra.empty()) line += " " + extra;
    if (!process.Start(line, folder)) {
        // WaitReady, which closes the event, isn't reached on this path, so it is closed here.
        CloseHandle(ready);
        return false;
    }
    if (!WaitReady(ready, process)) return false;
    window = FindWindowA(nullptr, title.c_str());
    return window != nullptr;
}

namespace {

// True means that the window handled the message within the time limit; the reply itself is
// dropped, so it doesn't tell whether the command succeeded. The length excludes a terminator, so
// the receiver must go by cbData.
bool SendControl(HWND window, ULONG_PTR kind, const std::string& text, DWORD timeout_ms = 60000) {
    COPYDATASTRUCT data = {};
    data.dwData = kind;
    data.cbData = static_cast<DWORD>(text.size());
    data.lpData = const_cast<char*>(text.data());
    DWORD_PTR reply = 0;
    return SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, timeout_ms,
                               &reply) != 0;
}

}  // namespace

bool Shell::Command(const std::string& text, DWORD timeout_ms) {
    return SendControl(window, 1, text, timeout_ms);
}

// Uses message kind 2 where Command uses 1. Sending still blocks until the window has taken the
// message; completion is awaited separately with WaitDone.
void Shell::CommandAsync(const std::string& text) {
    SendControl(window, 2, text);
}

// Searches the entire log, so a text that was already reported done earlier matches at once. Use a
// different text for each command to be awaited.
bool Shell::WaitDone(const std::string& text, DWORD timeout_ms) {
    return WaitFor([&] {
        for (const std::string& line : Log()) {
            if (line == "done\t" + text) return true;
        }
        return false;
    }, timeout_ms);
}

std::vector<std::string> Shell::Log() const {
    return ReadLines(log_path);
}

// Starts over at each matching mark, so a reused label counts from its last use. If the label
// never appears, the whole log is returned.
std::vector<std::string> Shell::LogSince(const std::string& label) const {
    std::vector<std::string> lines = Log();
    std::vector<std::string> after;
    for (const std::string& line : lines) {
        if (line == "mark\t" + label) {
            after.clear();
            continue;
        }
        after.push_back(line);
    }
    return after;
}

void Shell::Mark(const std::string& label) {
    Command("mark " + label);
}

Counts Shell::ReadCounts() {
    Command("counts");
    std::vector<std::string> log = Log();
    // Goes backwards to find the newest counts line, the answer to the command just sent, rather
    // than an older one.
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
        if (it->compare(0, 7, "counts\t") != 0) continue;
        // "counts<TAB>NAME=N NAME=N ..."
        Counts counts;
        // The added blank closes the last pair: "A=1 B=2 " is cut at both blanks into A=1 and B=2.
        // Pieces without an equals sign are skipped.
        std::string pairs = it->substr(7) + " ";
        size_t start = 0;
        for (size_t blank = pairs.find(' '); blank != std::string::npos; blank = pairs.find(' ', start)) {
            std::string pair = pairs.substr(start, blank - start);
            size_t equals = pair.find('=');
            if (equals != std::string::npos) counts[pair.substr(0, equals)] = std::atol(pair.c_str() + equals + 1);
            start = blank + 1;
        }
        return counts;
    }
    return Counts();
}

bool Shell::Quit() {
    if (!process.Running()) return true;
    // Posted rather than sent, so a busy window can't block the test here; the wait below sets the
    // limit. If it expires, the process is left running for the Process destructor to end.
    PostMessageA(window, WM_CLOSE, 0, 0);
    return process.WaitExit(20000);
}

Player::~Player() {
    Stop();
}

bool Player::Start(const TempDir& dir, const std::string& folder, const PlayerOptions& options) {
    log_path = dir.path + UniqueName("player") + ".log";
    std::string event_name;
    HANDLE ready = MakeReadyEvent(&event_name);
    std::string line = "\"" + PlayerExe() + "\" --folder \"" + WithoutTrailingBackslash(folder) + "\" --log \"" + log_path +
                       "\" --ready-event " + event_name + " --position " + std::to_string(options.position) +
                       " --status " + std::to_string(options.status);
    for (const std::string& track : options.tracks) line += " --track \"" + track + "\"";
    if (!options.extra.empty()) line += " " + options.extra;
    if (!process.Start(line)) {
        CloseHandle(ready);
        return false;
    }
    return WaitReady(ready, process);
}

std::vector<std::string> Player::Log() const {
    return ReadLines(log_path);
}

std::vector<std::string> Player::Messages() const {
    std::vector<std::string> messages;
    for (const std::string& line : Log()) {
        if (line.compare(0, 5, "send ") == 0 || line.compare(0, 5, "post ") == 0) messages.push_back(line);
    }
    return messages;
}

// Asks the window to close first and uses Kill only as the fallback, which also closes the handle.
// The window is looked up by class, not by process, so this relies on one player running at a
// time.
void Player::Stop() {
    if (process.Running()) {
        HWND window = FindWindowA("Winamp v1.x", nullptr);
        if (window != nullptr) PostMessageA(window, WM_CLOSE, 0, 0);
        process.WaitExit(5000);
    }
    process.Kill();
}

// A non-empty text is passed as the string to install, and the folder is then ignored.
bool InstallPlayer(const std::string& folder, const std::string& text, const std::string& type) {
    std::string line = "\"" + PlayerExe() + "\"";
    if (text.empty()) {
        line += " --install --folder \"" + WithoutTrailingBackslash(folder) + "\"";
    } else {
        line += " --install-string " + QuoteArgument(text);
    }
    if (!type.empty()) line += " --install-type " + type;
    return RunToEnd(line) == 0;
}

bool UninstallPlayer() {
    return RunToEnd("\"" + PlayerExe() + "\" --uninstall") == 0;
}

HWND FindPluginWindow() {
    return FindWindowA("Trackpick", "Trackpick");
}

bool TrayIconExists(HWND window, UINT id) {
    NOTIFYICONDATAA record = {};
    record.cbSize = NOTIFYICONDATAA_V1_SIZE;
    record.hWnd = window;
    // No uFlags are set, so the modify request changes nothing about the icon; it merely fails
    // when the window has no icon with this id.
    record.uID = id;
    return Shell_NotifyIconA(NIM_MODIFY, &record) != FALSE;
}

// Tests by taking the hotkey: registration fails while another holder has it. It is given back at
// once, so the answer holds only for that moment.
bool HotkeyFree(UINT modifiers, UINT key) {
    if (!RegisterHotKey(nullptr, 0x7F00, modifiers, key)) return false;
    UnregisterHotKey(nullptr, 0x7F00);
    return true;
}

void PressKeys(const std::vector<WORD>& modifiers, WORD key) {
    std::vector<INPUT> inputs;
    auto add = [&](WORD vk, bool up) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    for (WORD vk : modifiers) add(vk, false);
    add(key, false);
    add(key, true);
    // Modifiers are released in reverse order, as a hand would do it. Ctrl and Shift with a key
    // make six events: Ctrl, Shift and key down, then key, Shift and Ctrl up.
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) add(*it, true);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Presses up to three times and waits up to five seconds after each. A slow reaction may therefore
// see the keys more than once, so the action under test must tolerate repeats.
bool PressKeysUntil(const std::vector<WORD>& modifiers, WORD key, const std::function<bool()>& done) {
    for (int press = 0; press < 3; ++press) {
        PressKeys(modifiers, key);
        if (WaitFor([&] { return done(); }, 5000)) return true;
    }
    return false;
}

// Builds an ID3v1 tag of exactly 128 bytes: 3 + 30 + 30 + 30 + 4 + 30 + 1. Longer texts are cut to
// 30 bytes and shorter ones filled with zero bytes, because the format finds its fields by
// position.
std::string TagTrailer(const std::string& title, const std::string& artist) {
    auto field = [](const std::string& text) {
        std::string f = text.substr(0, 30);
        f.resize(30, '\0');
        return f;
    };
    return "TAG" + field(title) + field(artist) + field("Album") + "2004" + field("") + std::string(1, '\x0C');
}

std::vector<std::string> PlaylistCaptions(const TempDir& dir, const std::string& player_folder,
                                          const std::vector<std::string>& tracks, const char* ini, bool armed,
                                          const std::string& fail) {
    PlayerOptions options;
    options.tracks = tracks;
    Player player;
    if (!player.Start(dir, player_folder, options)) {
        ADD_FAILURE() << "the player did not start";
        return {};
    }
    Shell shell;
    // Arming is tried only after a successful start, since the command needs the shell's window.
    if (!shell.Start(dir, MakePluginFolder(dir, ini)) || (armed && !shell.Command("faults arm"))) {
        ADD_FAILURE() << "the shell did not start";
        return {};
    }
    shell.Mark("captions");
    if (!fail.empty()) shell.Command("fail " + fail + " all");
    shell.Command("broadcast @bbtrackpickactivate");
    // Ends the failures before the second menu is requested, so that one is built without them.
    if (!fail.empty()) shell.Command("fail none");
    const std::vector<std::string> first = MenuCalls(shell.LogSince("captions"));
    if (KeepCaptionsRun()) {
        // The second menu, from what the first kept, is the first one again.
        shell.Mark("again");
        shell.Command("broadcast @bbtrackpickactivate");
        EXPECT_EQ(MenuCalls(shell.LogSince("again")), first) << "the second menu, from the kept captions";
    }
    std::vector<std::string> captions;
    for (const std::string& call : first) {
        std::vector<std::string> fields = SplitTabs(call);
        // Only items logged with exactly five fields count; the caption is the third. Other menu
        // calls, and items with a different number of fields, are left out.
        if (fields.size() == 5 && fields[0] == "MakeMenuItem") captions.push_back(fields[2]);
    }
    shell.Quit();
    return captions;
}

}  // namespace bench
