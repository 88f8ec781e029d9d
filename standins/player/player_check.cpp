// Self-check of the stand-in player: starts standin_player.exe from the same
// folder, talks to it as the plug-in does and reads back its replies, its
// log, winamp.m3u and the uninstall entry.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Relative to HKEY_LOCAL_MACHINE. CheckRegistry has the player write and remove this key and puts
// an earlier UninstallString back itself, which normally takes administrator rights.
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp";
// Only a bound for a dead or stuck player; a live one answers at once.
constexpr DWORD kPatienceMs = 30000;
// Default limit for one sent message. The hang test passes a shorter limit to Send, because there
// the wait is expected to run out.
constexpr UINT kReplyPatienceMs = 10000;

// Only Check changes these two counters; main turns g_failed into the exit code.
int g_passed = 0;
int g_failed = 0;
// Both folders are set by main before the first check and hold no trailing backslash, because Join
// puts one in.
std::string g_exeFolder;
std::string g_work;
// Raised by StartPlayer for each start, so that no two players of one run share a folder, a log or
// an event name.
int g_runs = 0;

// Makes control and non-ASCII bytes readable in a failure message: byte 0xE9 comes out as the four
// characters \xE9. The loop variable has to be unsigned, since as a negative char the same byte
// would pass the test for < 0x20 and be printed with its sign bits.
std::string Visible(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A failed check is printed and counted but does not stop the run, so callers must return or skip
// themselves when later steps depend on the result.
void Check(bool ok, const std::string& what) {
    if (ok) {
        ++g_passed;
    } else {
        ++g_failed;
        printf("FAIL: %s\n", what.c_str());
    }
}

void CheckText(const std::string& got, const std::string& want, const std::string& what) {
    Check(got == want, what + "\n  got:  " + Visible(got) + "\n  want: " + Visible(want));
}

void CheckNumber(uint32_t got, uint32_t want, const std::string& what) {
    Check(got == want, what + ": got " + std::to_string(got) + ", want " + std::to_string(want));
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder + "\\" + name;
}

// Sharing write and delete access lets this open a log or playlist that the player still holds
// open. Returns false, with *bytes untouched, if the file cannot be opened; an empty file gives
// true and an empty string.
bool ReadFileBytes(const std::string& path, std::string* bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bytes->clear();
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes->append(buffer, got);
    CloseHandle(file);
    return true;
}

// CREATE_ALWAYS replaces earlier content, which lets the cases of one check reuse the same fixture
// name.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file != INVALID_HANDLE_VALUE) {
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
}

// Quotes one argument so that the C runtime's command-line parser gives it
// back unchanged, quotes and backslashes included.
std::string Quote(const std::string& arg) {
    std::string out = "\"";
    // Backslashes are held back and counted until the next character is known, because the parser
    // treats them specially only when a quote follows.
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote the run is doubled and one more is added to escape the quote itself: one
        // backslash and a quote become three backslashes and a quote. Before any other character
        // the run is written as it was.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        out += c;
        backslashes = 0;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

// One running player. StartPlayer fills it, and StopPlayer or KillPlayer must release the two
// handles in process. folder is the player's own run folder and log the full path of its log file.
struct Player {
    PROCESS_INFORMATION process = {};
    HWND window = nullptr;
    std::string folder;
    std::string log;
};

// With `errors`, the player's standard error goes to that file.
bool Launch(const std::vector<std::string>& args, PROCESS_INFORMATION* process, HANDLE errors = nullptr) {
    std::string command = Quote(Join(g_exeFolder, "standin_player.exe"));
    for (const std::string& arg : args) command += " " + Quote(arg);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // The flag applies to all three standard handles; input and output stay null here. The handle
    // has to be inheritable, as RunToExit makes it.
    if (errors != nullptr) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdError = errors;
    }
    // CreateProcessA takes a writable, null-terminated buffer, so the command is copied out of the
    // string.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    // With no application name given, the quoted first token of the command line selects the
    // program. Handles are inherited only when an error file is passed, so a player started by
    // StartPlayer gets none from this process.
    return CreateProcessA(nullptr, line.data(), nullptr, nullptr, errors != nullptr, 0, nullptr, nullptr, &startup,
                          process) != FALSE;
}

// Clearing the structure afterwards makes a second Close harmless and lets StopPlayer see that
// there is nothing left to stop.
void Close(PROCESS_INFORMATION* process) {
    if (process->hProcess != nullptr) CloseHandle(process->hProcess);
    if (process->hThread != nullptr) CloseHandle(process->hThread);
    *process = {};
}

// Runs the player for an option that does its work and exits; gives its
// exit code, or 9999 when it could not be run, and what it wrote to
// standard error.
DWORD RunToExit(const std::vector<std::string>& args, std::string* errorText = nullptr) {
    // The same file serves each run; CREATE_ALWAYS empties it, so no text from an earlier run can
    // satisfy a later check.
    std::string errorPath = Join(g_work, "stderr.txt");
    // The TRUE makes the handle inheritable, without which the child could not write to it.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE errors = CreateFileA(errorPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    PROCESS_INFORMATION process;
    bool launched = Launch(args, &process, errors);
    // The child has its own inherited copy by now, so this one is closed whether or not the launch
    // worked.
    CloseHandle(errors);
    if (errorText != nullptr) errorText->clear();
    // This return must come before any use of process, which is not initialised and is filled in
    // only by a successful launch.
    if (!launched) return 9999;
    DWORD code = 9999;
    // The exit code is read only once the process has ended. A player that is still running after
    // the wait is ended by force and leaves code at 9999, which matches none of the codes the
    // checks expect.
    if (WaitForSingleObject(process.hProcess, kPatienceMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        TerminateProcess(process.hProcess, 1);
    }
    Close(&process);
    // Read after the wait, so that a player that exited by itself has written all its text.
    if (errorText != nullptr) ReadFileBytes(errorPath, errorText);
    return code;
}

// Input and result of the window search in one structure, since EnumWindows hands its callback a
// single parameter.
struct WindowSearch {
    DWORD processId;
    HWND found;
};

// Both tests are needed: the process id rules out another player on the desktop, and the class
// name rules out other top-level windows of the same process. Returning FALSE ends the enumeration
// at the first match, so the caller looks at found and not at the result of EnumWindows.
BOOL CALLBACK MatchPlayerWindow(HWND window, LPARAM param) {
    WindowSearch* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[64];
    if (owner == search->processId && GetClassNameA(window, name, sizeof name) && strcmp(name, "Winamp v1.x") == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Starts a player in a fresh folder with a log and waits for its window.
bool StartPlayer(std::vector<std::string> args, Player* player, const std::string& existingM3u = std::string(),
                 bool withExistingM3u = false) {
    ++g_runs;
    player->folder = Join(g_work, "run" + std::to_string(g_runs));
    CreateDirectoryA(player->folder.c_str(), nullptr);
    // Written before the launch, so the player finds the earlier playlist in place from its start.
    if (withExistingM3u) WriteFileBytes(Join(player->folder, "winamp.m3u"), existingM3u);
    player->log = Join(player->folder, "player.log");
    std::string eventName = "trackpick-player-check-" + std::to_string(GetCurrentProcessId()) + "-" +
                            std::to_string(g_runs);
    // Created before the launch, so the event already exists when the player opens it by name. It
    // is manual-reset and starts unsignalled.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    args.insert(args.end(), {"--folder", player->folder, "--log", player->log, "--ready-event", eventName});
    bool ok = Launch(args, &player->process);
    if (ok) {
        // Waiting on the process as well ends the wait at once if the player dies early. Index 0
        // is the event, so only WAIT_OBJECT_0 means ready; an early exit gives WAIT_OBJECT_0 + 1
        // and counts as a failed start.
        HANDLE waits[2] = {ready, player->process.hProcess};
        ok = WaitForMultipleObjects(2, waits, FALSE, kPatienceMs) == WAIT_OBJECT_0;
    }
    CloseHandle(ready);
    if (ok) {
        // The search runs only after the ready event, and finding no window also counts as a
        // failed start.
        WindowSearch search = {player->process.dwProcessId, nullptr};
        EnumWindows(MatchPlayerWindow, reinterpret_cast<LPARAM>(&search));
        player->window = search.found;
        ok = player->window != nullptr;
    }
    // Each start is itself a check, so callers can simply skip their case on false without
    // reporting anything more.
    Check(ok, "player starts and shows its window");
    return ok;
}

// WM_CLOSE is posted and not sent, so a stuck player cannot block this call; if it has not ended
// after kPatienceMs it is terminated.
void StopPlayer(Player* player) {
    if (player->process.hProcess == nullptr) return;
    if (player->window != nullptr) PostMessageA(player->window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(player->process.hProcess, kPatienceMs) != WAIT_OBJECT_0) {
        TerminateProcess(player->process.hProcess, 1);
    }
    Close(&player->process);
}

// For a player that no longer handles messages and so would not react to WM_CLOSE. Termination is
// only started by the call, hence the wait before the handles are closed. On a player that has
// already exited this merely releases the handles.
void KillPlayer(Player* player) {
    TerminateProcess(player->process.hProcess, 1);
    WaitForSingleObject(player->process.hProcess, kPatienceMs);
    Close(&player->process);
}

// Returns whether an answer came in time. The reply alone cannot tell this, as 0 is also a valid
// answer to several requests. The result is cut to 32 bits to suit CheckNumber.
bool Send(const Player& player, UINT message, WPARAM wparam, LPARAM lparam, uint32_t* reply,
          UINT patience = kReplyPatienceMs) {
    DWORD_PTR result = 0;
    bool ok = SendMessageTimeoutA(player.window, message, wparam, lparam, SMTO_NORMAL, patience, &result) != 0;
    *reply = static_cast<uint32_t>(result);
    return ok;
}

// Gives an empty string if the log cannot be opened, which then shows up as a text mismatch in the
// calling check.
std::string ReadLog(const Player& player) {
    std::string bytes;
    ReadFileBytes(player.log, &bytes);
    return bytes;
}

// The two lines expected for one track. The player is expected to give each track the same length
// of 180, so only name and path vary.
std::string M3uEntry(const std::string& name, const std::string& path) {
    return "#EXTINF:180," + name + "\r\n" + path + "\r\n";
}

// Marks a reply in the Step table whose exact value does not matter; CheckMessages tests for it
// before comparing numbers.
constexpr uint32_t kAnyNonZero = 0xFFFFFFFEu;
constexpr uint32_t kNoReply = 0xFFFFFFFDu;

// One message and its expected effect. With post set, the message is queued through PostMessageA
// and reply is ignored.
struct Step {
    bool post;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    uint32_t reply;    // for a sent message
    const char* log;   // the lines it adds to the log
};

// Five tracks (four from a playlist file with mixed line ends and blank
// lines, one from --track), position 1, stopped.
void CheckMessages() {
    Player player;
    std::string playlist = Join(g_work, "fixture.txt");
    // Should give four tracks at positions 0 to 3: the empty line and the line of spaces are
    // dropped, CRLF and LF both end a line, and the last line has no end at all. The --track
    // option then adds the fifth at position 4.
    WriteFileBytes(playlist, "C:\\Music\\One.mp3\r\n\r\nC:\\Music\\Two Words.mp3\n   \nC:\\My.Music\\three\r\n"
                             "D:/other/four.tar.ogg");
    if (!StartPlayer({"--playlist", playlist, "--track", "E:\\extra\\five.mp3", "--position", "1"}, &player)) return;

    // Run in order against one player, so each row depends on the state left by those before it.
    // For WM_USER, lparam 104 reads the status, 124 the length, 125 the position, and 121 selects
    // the position in wparam. With five tracks, selecting 5 or 0xFFFFFFFF leaves position 3 as it
    // was. Command 40046 switches status between 1 and 3 but leaves a stopped player at 0.
    const Step steps[] = {
        {false, WM_USER, 0, 0, kAnyNonZero, "send WM_USER 0 0\n"},
        {false, WM_USER, 0, 104, 0, "send WM_USER 0 104\n"},
        {false, WM_USER, 0, 124, 5, "send WM_USER 0 124\n"},
        {false, WM_USER, 0, 125, 1, "send WM_USER 0 125\n"},
        {false, WM_USER, 3, 121, 0, "send WM_USER 3 121\nstate position=3 status=0\n"},
        {false, WM_USER, 0, 125, 3, "send WM_USER 0 125\n"},
        {false, WM_USER, 0xFFFFFFFF, 121, 0, "send WM_USER 4294967295 121\nstate position=3 status=0\n"},
        {false, WM_USER, 5, 121, 0, "send WM_USER 5 121\nstate position=3 status=0\n"},
        {false, WM_USER, 0, 125, 3, "send WM_USER 0 125\n"},
        {true, WM_COMMAND, 40045, 0, 0, "post WM_COMMAND 40045 0\nstate position=3 status=1\n"},
        {false, WM_USER, 0, 104, 1, "send WM_USER 0 104\n"},
        {true, WM_COMMAND, 40046, 0, 0, "post WM_COMMAND 40046 0\nstate position=3 status=3\n"},
        {false, WM_USER, 0, 104, 3, "send WM_USER 0 104\n"},
        {true, WM_COMMAND, 40046, 0, 0, "post WM_COMMAND 40046 0\nstate position=3 status=1\n"},
        {false, WM_USER, 0, 104, 1, "send WM_USER 0 104\n"},
        // A stop posted before a sent selection is handled first.
        {true, WM_COMMAND, 40047, 0, 0, "post WM_COMMAND 40047 0\nstate position=3 status=0\n"},
        {false, WM_USER, 4, 121, 0, "send WM_USER 4 121\nstate position=4 status=0\n"},
        {false, WM_USER, 0, 125, 4, "send WM_USER 0 125\n"},
        {true, WM_COMMAND, 40046, 0, 0, "post WM_COMMAND 40046 0\nstate position=4 status=0\n"},
        {false, WM_USER, 0, 104, 0, "send WM_USER 0 104\n"},
        {false, WM_USER, 7, 999, 0, "send WM_USER 7 999\n"},
        {true, WM_COMMAND, 12345, 0, 0, "post WM_COMMAND 12345 0\n"},
        {false, WM_COMMAND, 40045, 0, 0, "send WM_COMMAND 40045 0\nstate position=4 status=1\n"},
        {true, WM_USER, 0, 0, 0, "post WM_USER 0 0\n"},
        {true, WM_USER, 2, 121, 0, "post WM_USER 2 121\nstate position=2 status=1\n"},
        {false, WM_USER, 0, 125, 2, "send WM_USER 0 125\n"},
        {false, WM_USER, 0, 104, 1, "send WM_USER 0 104\n"},
    };
    std::string expectedLog;
    for (const Step& step : steps) {
        std::string what = std::string(step.post ? "post " : "send ") +
                           (step.message == WM_USER ? "WM_USER " : "WM_COMMAND ") +
                           std::to_string(static_cast<uint32_t>(step.wparam)) + " " + std::to_string(step.lparam);
        // The log is compared once after the loop, so the player must handle posted and sent
        // messages in table order and log each of them, including unknown ones such as lparam 999.
        expectedLog += step.log;
        // A successful post only shows that the message was queued. Its effect is seen through a
        // later sent query and the final log, which is why the table ends with sent messages.
        if (step.post) {
            Check(PostMessageA(player.window, step.message, step.wparam, step.lparam) != FALSE, what);
            continue;
        }
        uint32_t reply = 0;
        bool answered = Send(player, step.message, step.wparam, step.lparam, &reply);
        Check(answered, what + " is answered");
        if (step.reply == kAnyNonZero) {
            Check(reply != 0, what + " replies non-zero");
        } else {
            CheckNumber(reply, step.reply, what + " reply");
        }
    }
    CheckText(ReadLog(player), expectedLog, "log of the message sequence");

    uint32_t reply = 0;
    // Kept out of the table because its log line contains the path of this run's folder.
    Check(Send(player, WM_USER, 0, 120, &reply), "write request is answered");
    std::string m3uPath = Join(player.folder, "winamp.m3u");
    std::string m3u;
    // There is no wait here: the file has to be there by the time the request is answered.
    Check(ReadFileBytes(m3uPath, &m3u), "winamp.m3u exists after the reply");
    // The title is the part after the last slash or backslash without its last extension:
    // four.tar.ogg gives four.tar, and the dot in the folder My.Music does not cut the title
    // three.
    CheckText(m3u,
              "#EXTM3U\r\n" + M3uEntry("One", "C:\\Music\\One.mp3") + M3uEntry("Two Words", "C:\\Music\\Two Words.mp3") +
                  M3uEntry("three", "C:\\My.Music\\three") + M3uEntry("four.tar", "D:/other/four.tar.ogg") +
                  M3uEntry("five", "E:\\extra\\five.mp3"),
              "winamp.m3u bytes");
    CheckText(ReadLog(player), expectedLog + "send WM_USER 0 120\nwrote " + m3uPath + "\nstate position=2 status=1\n",
              "log after the write request");
    StopPlayer(&player);
}

// What each --m3u mode does with and without an earlier winamp.m3u.
void CheckM3uModes() {
    const std::string fresh = "#EXTM3U\r\n" + M3uEntry("a", "C:\\a.mp3");
    const std::string earlier = "#EXTM3U\r\nC:\\old.mp3\r\n";
    // Only whether contentAfter is null matters. The word "earlier" in the table is a marker; the
    // comparison uses the string earlier defined above.
    struct Case {
        const char* mode;
        bool existing;
        bool fileAfter;
        const char* contentAfter;  // nullptr: the fresh playlist
        const char* logLine;       // the path is appended to wrote/kept
    } cases[] = {
        {"write", false, true, nullptr, "wrote "},
        {"write", true, true, nullptr, "wrote "},
        {"keep", false, true, nullptr, "wrote "},
        {"keep", true, true, "earlier", "kept "},
        {"none", false, false, nullptr, "skipped write"},
        {"none", true, true, "earlier", "skipped write"},
    };
    for (const Case& c : cases) {
        std::string what = std::string("--m3u ") + c.mode + (c.existing ? " over an earlier file" : " without a file");
        Player player;
        if (!StartPlayer({"--track", "C:\\a.mp3", "--m3u", c.mode}, &player, earlier, c.existing)) continue;
        std::string path = Join(player.folder, "winamp.m3u");
        uint32_t reply = 0;
        Check(Send(player, WM_USER, 0, 120, &reply), what + ": answered");
        std::string content;
        bool exists = ReadFileBytes(path, &content);
        Check(exists == c.fileAfter, what + ": file present as expected");
        // Content is compared only where a file is both expected and present; a wrong presence is
        // already reported by the check before it.
        if (exists && c.fileAfter) CheckText(content, c.contentAfter ? earlier : fresh, what + ": content");
        std::string logLine = c.logLine;
        // The skipped line carries no path, unlike the wrote and kept lines.
        if (logLine != "skipped write") logLine += path;
        CheckText(ReadLog(player), "send WM_USER 0 120\n" + logLine + "\nstate position=0 status=0\n", what + ": log");
        StopPlayer(&player);
    }
}

// A Unicode build: winamp.m3u in the code page by the platform's conversion
// (best fit, "?"), then winamp.m3u8 in UTF-8, with a mark and dated before
// winamp.m3u when asked; with --relative, a track under the folder is listed
// relative to it and one on its drive from the root.
void CheckUnicodeBuild() {
    // The same text twice, as UTF-8 bytes and as UTF-16. Both must be changed together, since the
    // playlist and winamp.m3u8 use the first and the expected winamp.m3u comes from the second.
    const std::string name = "Caf\xC3\xA9 \xEF\xBD\x9C \xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE";  // "Café ｜ Кино"
    const std::wstring wide = L"Caf\u00E9 \uFF5C \u041A\u0438\u043D\u043E";
    char ansi[64];
    // Converts by the system's own rules, so the expected bytes follow the code page of the
    // machine running the check. Under code page 1252, for example, the é survives as one byte and
    // the Cyrillic letters become question marks. The length is passed explicitly, so no
    // terminator is counted.
    int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), ansi, sizeof ansi, nullptr, nullptr);
    const std::string in_code_page(ansi, size > 0 ? size : 0);
    // mark is the byte sequence expected at the front of winamp.m3u8, empty for none; dated says
    // whether the case asks for a file time 3000 ms earlier.
    struct Case {
        std::vector<std::string> args;
        const char* mark;
        bool dated;
    } cases[] = {
        {{"--unicode"}, "", false},
        {{"--unicode", "--m3u8-bom", "--m3u8-age", "3000"}, "\xEF\xBB\xBF", true},
    };
    for (const Case& c : cases) {
        std::string what = "--unicode" + std::string(c.dated ? " with a mark, dated 3 s before" : "");
        std::string playlist = Join(g_work, "unicode.txt");
        WriteFileBytes(playlist, "C:\\Music\\" + name + ".mp3\r\n");
        std::vector<std::string> args = {"--playlist", playlist};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Player player;
        if (!StartPlayer(args, &player)) continue;
        uint32_t reply = 0;
        Check(Send(player, WM_USER, 0, 120, &reply), what + ": answered");
        std::string m3u, m3u8;
        Check(ReadFileBytes(Join(player.folder, "winamp.m3u"), &m3u), what + ": winamp.m3u written");
        Check(ReadFileBytes(Join(player.folder, "winamp.m3u8"), &m3u8), what + ": winamp.m3u8 written");
        CheckText(m3u, "#EXTM3U\r\n" + M3uEntry(in_code_page, "C:\\Music\\" + in_code_page + ".mp3"), what + ": winamp.m3u");
        CheckText(m3u8, c.mark + std::string("#EXTM3U\r\n") + M3uEntry(name, "C:\\Music\\" + name + ".mp3"),
                  what + ": winamp.m3u8");
        WIN32_FILE_ATTRIBUTE_DATA a = {}, b = {};
        GetFileAttributesExA(Join(player.folder, "winamp.m3u").c_str(), GetFileExInfoStandard, &a);
        GetFileAttributesExA(Join(player.folder, "winamp.m3u8").c_str(), GetFileExInfoStandard, &b);
        // Joins the two halves of a FILETIME into one count of 100-nanosecond units.
        auto ticks = [](const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
        // Positive when winamp.m3u8 is the older file. The cast to signed turns the wrapped
        // unsigned difference into a negative number when it is the newer one.
        const int64_t before = static_cast<int64_t>(ticks(a.ftLastWriteTime) - ticks(b.ftLastWriteTime));
        if (c.dated) {
            // 10000 units make a millisecond, so a gap of 30000000 units gives 3000; the division
            // drops any fraction of a millisecond.
            CheckNumber(static_cast<uint32_t>(before / 10000), 3000, what + ": winamp.m3u8 is older by (ms)");
        } else {
            // Equal times are accepted, because two writes in quick succession can get the same
            // time stamp.
            Check(before <= 0, what + ": winamp.m3u8 written after winamp.m3u");
        }
        StopPlayer(&player);
    }
    Player player;
    // Passed as --playlist-folder, so winamp.m3u8 is looked for here and not in the run folder
    // that StartPlayer made.
    std::string folder = Join(g_work, "relative");
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string playlist = Join(g_work, "relative.txt");
    const std::string inside = Join(folder, "Music\\in.mp3");
    const std::string beside = Join(g_work, "beside.mp3");
    // One track for each form of path: below the playlist folder, elsewhere on the same drive, and
    // on another drive.
    WriteFileBytes(playlist, inside + "\r\n" + beside + "\r\nD:\\other.mp3\r\n");
    if (StartPlayer({"--unicode", "--relative", "--generation", "5.11", "--playlist-folder", folder, "--playlist", playlist},
                    &player)) {
        uint32_t reply = 0;
        Check(Send(player, WM_USER, 0, 120, &reply), "--relative: answered");
        std::string m3u8;
        Check(ReadFileBytes(Join(folder, "winamp.m3u8"), &m3u8), "--relative: winamp.m3u8 written");
        // substr(2) drops the drive letter and colon, so C:\Temp\beside.mp3 is expected as
        // \Temp\beside.mp3. This relies on the temporary folder having a drive letter, and one
        // other than D:, whose track is expected with its full path.
        CheckText(m3u8, "#EXTM3U\r\n" + M3uEntry("in", "Music\\in.mp3") + M3uEntry("beside", beside.substr(2)) +
                            M3uEntry("other", "D:\\other.mp3"),
                  "--relative: winamp.m3u8");
        StopPlayer(&player);
    }
}

// The length reported against the tracks held, and selection bounds.
void CheckLengths() {
    // The reported length and the tracks held are separate. With --length 500 and two tracks, 124
    // answers 500, yet selecting 3 leaves position 0 while selecting 1 works. With --length 0 the
    // one track is still written, and a player with no tracks writes just the header line.
    struct Case {
        std::vector<std::string> args;
        uint32_t length;
        WPARAM select;
        uint32_t positionAfter;
        const char* m3u;
    } cases[] = {
        {{"--track", "C:\\a.mp3", "--track", "C:\\b.mp3", "--length", "500"}, 500, 3, 0,
         "#EXTM3U\r\n#EXTINF:180,a\r\nC:\\a.mp3\r\n#EXTINF:180,b\r\nC:\\b.mp3\r\n"},
        {{"--track", "C:\\a.mp3", "--track", "C:\\b.mp3", "--length", "500"}, 500, 1, 1,
         "#EXTM3U\r\n#EXTINF:180,a\r\nC:\\a.mp3\r\n#EXTINF:180,b\r\nC:\\b.mp3\r\n"},
        {{}, 0, 0, 0, "#EXTM3U\r\n"},
        {{"--track", "C:\\a.mp3", "--length", "0", "--status", "3"}, 0, 0, 0,
         "#EXTM3U\r\n#EXTINF:180,a\r\nC:\\a.mp3\r\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string what = "length case " + std::to_string(++n);
        Player player;
        if (!StartPlayer(c.args, &player)) continue;
        uint32_t reply = 0;
        Send(player, WM_USER, 0, 124, &reply);
        CheckNumber(reply, c.length, what + ": reported length");
        // The reply to the selection is not checked; the position query after it shows whether the
        // selection was taken.
        Send(player, WM_USER, c.select, 121, &reply);
        Send(player, WM_USER, 0, 125, &reply);
        CheckNumber(reply, c.positionAfter, what + ": position after selecting " + std::to_string(c.select));
        Send(player, WM_USER, 0, 120, &reply);
        std::string m3u;
        ReadFileBytes(Join(player.folder, "winamp.m3u"), &m3u);
        CheckText(m3u, c.m3u, what + ": winamp.m3u");
        StopPlayer(&player);
    }
}

// --hang-after: the next sent message is never answered; --exit-after: the
// process ends on it. Posted messages do not count.
void CheckHangAndExit() {
    Player player;
    if (StartPlayer({"--track", "C:\\a.mp3", "--hang-after", "2"}, &player)) {
        // Posted before the counted messages. If it counted, the second sent message below would
        // already go unanswered.
        PostMessageA(player.window, WM_COMMAND, 40045, 0);
        uint32_t reply = 0;
        Check(Send(player, WM_USER, 0, 0, &reply), "hang-after 2: first sent message answered");
        // The reply of 1 also shows that the posted 40045 has taken effect by then.
        Check(Send(player, WM_USER, 0, 104, &reply) && reply == 1, "hang-after 2: second sent message answered");
        // Success here means that Send fails, so the full 2000 ms pass on each good run.
        Check(!Send(player, WM_USER, 0, 125, &reply, 2000), "hang-after 2: third sent message not answered");
        // A zero timeout only polls: the process must still be running, which tells a hang from an
        // exit.
        Check(WaitForSingleObject(player.process.hProcess, 0) == WAIT_TIMEOUT, "hang-after 2: process still there");
        CheckText(ReadLog(player),
                  "post WM_COMMAND 40045 0\nstate position=0 status=1\nsend WM_USER 0 0\nsend WM_USER 0 104\n"
                  "send WM_USER 0 125\n",
                  "hang-after 2: log");
        // StopPlayer would wait out its whole limit here, since a hung player does not handle
        // WM_CLOSE.
        KillPlayer(&player);
    }
    if (StartPlayer({"--track", "C:\\a.mp3", "--exit-after", "1"}, &player)) {
        PostMessageA(player.window, WM_COMMAND, 40045, 0);
        PostMessageA(player.window, WM_COMMAND, 40047, 0);
        uint32_t reply = 0;
        Check(Send(player, WM_USER, 0, 0, &reply), "exit-after 1: first sent message answered");
        // The player exits on this message, so whether the send reports success is not checked;
        // the exit code and the log are what count.
        Send(player, WM_USER, 2, 121, &reply);
        // Stays at 9999 if the process does not end in time, so that the comparison with 0 fails.
        DWORD code = 9999;
        if (WaitForSingleObject(player.process.hProcess, kPatienceMs) == WAIT_OBJECT_0) {
            GetExitCodeProcess(player.process.hProcess, &code);
        }
        CheckNumber(code, 0, "exit-after 1: process ended with code");
        // The last message is logged but has no state line after it, although a 121 normally
        // brings one: the process ends before acting on it.
        CheckText(ReadLog(player),
                  "post WM_COMMAND 40045 0\nstate position=0 status=1\npost WM_COMMAND 40047 0\n"
                  "state position=0 status=0\nsend WM_USER 0 0\nsend WM_USER 2 121\n",
                  "exit-after 1: log");
        KillPlayer(&player);
    }
}

void CheckBadCommandLines() {
    // Covers unknown options, a missing value, numbers that are not valid and words outside the
    // accepted set. 4294967296 is 2^32, one more than an unsigned 32-bit number can hold.
    const std::vector<std::string> cases[] = {
        {"--bogus"},
        {"--bogus", "x"},
        {"--track"},
        {"--position", "x"},
        {"--position", "-1"},
        {"--length", "4294967296"},
        {"--m3u", "sometimes"},
        {"--install", "--install-type", "multi"},
    };
    for (const std::vector<std::string>& args : cases) {
        std::string what = "exit code for";
        for (const std::string& arg : args) what += " " + arg;
        std::string errorText;
        // A player that wrongly accepted such a line would keep running; RunToExit would then end
        // it after kPatienceMs and give 9999 in place of 2.
        CheckNumber(RunToExit(args, &errorText), 2, what);
        Check(errorText.find("usage: standin_player") != std::string::npos, what + ": usage on standard error");
    }
    std::string errorText;
    // A well-formed command line whose file cannot be read gives 1, which sets it apart from the 2
    // for wrong usage.
    CheckNumber(RunToExit({"--playlist", Join(g_work, "missing.txt")}, &errorText), 1,
                "exit code for a missing playlist");
    Check(errorText.find("cannot read playlist") != std::string::npos, "missing playlist: message on standard error");
}

// Returns the stored type and the raw bytes, with any terminating null and with %variables%
// unexpanded, so the checks see exactly what was written. size goes in as the buffer's capacity
// and comes back as the number of bytes stored.
bool ReadUninstallValue(DWORD* type, std::string* data) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    char buffer[2048];
    DWORD size = sizeof buffer;
    bool ok = RegQueryValueExA(key, "UninstallString", nullptr, type, reinterpret_cast<BYTE*>(buffer), &size) ==
              ERROR_SUCCESS;
    RegCloseKey(key);
    if (ok) data->assign(buffer, size);
    return ok;
}

// Asks for the key itself and not its value, so an uninstall that removed only UninstallString
// would still be noticed.
bool UninstallKeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

void CheckRegistry() {
    // Put back whatever entry the prefix had before.
    DWORD savedType = 0;
    std::string saved;
    // Must run before the first --install below overwrites the value. The type is kept with the
    // bytes so that the value can be written back as the same kind.
    bool hadValue = ReadUninstallValue(&savedType, &saved);

    // String values are stored with their terminating null, so the expected data needs it too;
    // appending this one-character string adds a null that a literal would lose.
    const std::string nul(1, '\0');
    // Compared as its four bytes in memory, 39 30 00 00 in hexadecimal on a little-endian machine.
    const uint32_t number = 12345;
    // A folder gives the same quoted uninstall.exe path with or without a trailing backslash, and
    // without --folder the player's own folder is used. Text from --install-string is stored as it
    // stands, with no quotes added; as binary it has no terminating null.
    struct Case {
        std::vector<std::string> args;
        DWORD type;
        std::string data;
    } cases[] = {
        {{"--install", "--folder", "C:\\Program Files\\Winamp"}, REG_SZ,
         "\"C:\\Program Files\\Winamp\\uninstall.exe\"" + nul},
        {{"--install", "--folder", "C:\\Players\\Winamp\\"}, REG_SZ, "\"C:\\Players\\Winamp\\uninstall.exe\"" + nul},
        {{"--install"}, REG_SZ, "\"" + Join(g_exeFolder, "uninstall.exe") + "\"" + nul},
        {{"--install-string", "C:\\Winamp\\uninstall.exe /S"}, REG_SZ, "C:\\Winamp\\uninstall.exe /S" + nul},
        {{"--install-string", "\"C:\\Win amp\\\\un.exe\" \"x\""}, REG_SZ, "\"C:\\Win amp\\\\un.exe\" \"x\"" + nul},
        {{"--install-string", "%ProgramFiles%\\Winamp\\uninstall.exe", "--install-type", "expand"}, REG_EXPAND_SZ,
         "%ProgramFiles%\\Winamp\\uninstall.exe" + nul},
        {{"--install-string", "12345", "--install-type", "dword"}, REG_DWORD,
         std::string(reinterpret_cast<const char*>(&number), sizeof number)},
        {{"--install-string", "abc", "--install-type", "binary"}, REG_BINARY, "abc"},
    };
    // The cases follow each other without an uninstall between them, so each also checks that an
    // existing value and its type are replaced.
    for (const Case& c : cases) {
        std::string what = "registry:";
        for (const std::string& arg : c.args) what += " " + arg;
        CheckNumber(RunToExit(c.args), 0, what + ": exit code");
        DWORD type = 0;
        std::string data;
        Check(ReadUninstallValue(&type, &data), what + ": value exists");
        CheckNumber(type, c.type, what + ": type");
        CheckText(data, c.data, what + ": data");
    }
    CheckNumber(RunToExit({"--uninstall"}), 0, "uninstall: exit code");
    Check(!UninstallKeyExists(), "uninstall: key removed");
    // Removing an entry that is already gone is expected to succeed as well.
    CheckNumber(RunToExit({"--uninstall"}), 0, "uninstall without an entry: exit code");

    // Comes after the uninstall checks, which need the key to be gone, so the key is created again
    // here before the saved value is set.
    if (hadValue) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
            RegSetValueExA(key, "UninstallString", 0, savedType, reinterpret_cast<const BYTE*>(saved.data()),
                           static_cast<DWORD>(saved.size()));
            RegCloseKey(key);
        }
    }
}

// Works depth first, because RemoveDirectoryA removes only empty folders. Files or folders that
// cannot be removed are passed over.
void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(Join(folder, "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            // Without this the recursion would enter the folder itself again and climb into its
            // parent.
            if (name == "." || name == "..") continue;
            std::string path = Join(folder, name);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &found));
        // The search is closed before the folder is removed, as an open search handle would keep
        // the folder in use.
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

int main() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    g_exeFolder.assign(path, length);
    // Cuts from the last backslash on, so C:\out\check.exe leaves C:\out.
    g_exeFolder.erase(g_exeFolder.find_last_of('\\'));
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA returns a path ending in a backslash, so Join is not used here. The process id
    // keeps runs at the same time apart.
    g_work = std::string(temp) + "trackpick-player-check-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(g_work.c_str(), nullptr);

    CheckMessages();
    CheckM3uModes();
    CheckUnicodeBuild();
    CheckLengths();
    CheckHangAndExit();
    CheckBadCommandLines();
    CheckRegistry();

    // Runs after the checks, since the fixtures, run folders and logs they read all lie under
    // g_work.
    RemoveTree(g_work);
    printf("%d passed, %d failed\n", g_passed, g_failed);
    // An exit code of 0 means that no check failed, so a script can rely on it without reading the
    // output.
    return g_failed == 0 ? 0 : 1;
}
