// The stand-in shell's own check: starts Blackbox.exe with the probe
// plug-in, drives it with control commands and reads its call log.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Expect alone changes these two; failed decides the exit code of main.
int passed = 0;
int failed = 0;

// Counts a failure and carries on, so one run reports all the checks it reaches. The lines in seen
// are printed only on failure.
void Expect(bool ok, const std::string& what, const Lines& seen = Lines()) {
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("FAILED: %s\n", what.c_str());
    for (const std::string& line : seen) std::printf("    | %s\n", line.c_str());
    // Flushed at once, so the report is out even if a later step hangs or crashes.
    std::fflush(stdout);
}

void ExpectLines(const Lines& seen, const Lines& expected, const std::string& what) {
    std::string want;
    for (const std::string& line : expected) want += "\n    > " + line;
    // The lists must agree in length, order and every byte; an extra line fails as surely as a
    // missing one.
    Expect(seen == expected, what + ", expected:" + want + "\n  got:", seen);
}

// Drops every line equal to the given one, wherever it stands. The load checks use it on
// "GetBBWnd", so they do not depend on where or how often that is logged.
Lines Without(const Lines& lines, const std::string& dropped) {
    Lines kept;
    for (const std::string& line : lines) {
        if (line != dropped) kept.push_back(line);
    }
    return kept;
}

Lines SplitTabs(const std::string& line) {
    Lines fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    // The rest after the last tab always counts as a field, even when empty: "mark" and a tab give
    // "mark" and "".
    fields.push_back(line.substr(start));
    return fields;
}

bool Contains(const Lines& lines, const std::string& line) {
    for (const std::string& each : lines) {
        if (each == line) return true;
    }
    return false;
}

// Wine by default shows the Unix root as drive Z:, so "/tmp/a.dll" becomes "Z:\tmp\a.dll".
std::string WindowsPath(const char* unix_path) {
    std::string path = std::string("Z:") + unix_path;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

// The two macros come from the build and hold Unix paths. This one is also the default exe of
// Shell::Start.
const std::string kShellExe = WindowsPath(STANDIN_SHELL_EXE);
const std::string kProbeDll = WindowsPath(STANDIN_PROBE_DLL);

// Must give the same text as HexHandle in shell.cpp, since expected log lines are built from it.
std::string Hex(HWND window) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(window)));
    return text;
}

// The process id keeps runs at the same time apart, and the counter keeps names within one run
// apart. Logs, events, marks and folders rely on this.
std::string UniqueName(const std::string& tag) {
    static int counter = 0;
    return "shellcheck-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
}

// Asks first and sleeps after, so a condition that already holds costs no wait. The condition may
// be called many times, and may store what it finds, as the search for the modal box does.
template <typename Condition>
bool WaitFor(Condition done) {
    for (int i = 0; i < 1000; ++i) {  // at most about 20 s
        if (done()) return true;
        Sleep(20);
    }
    return false;
}

// A new folder under the temp directory, removed with its contents at the end. The checks declare
// it before their Shell: destructors run in reverse, so a shell still running is stopped before
// its log is deleted.
struct Folder {
    Folder() {
        char temp[MAX_PATH];
        GetTempPathA(sizeof(temp), temp);
        path = std::string(temp) + UniqueName("dir") + "\\";
        CreateDirectoryA(path.c_str(), nullptr);
    }
    ~Folder() { Remove(path); }
    static void Remove(const std::string& folder) {
        WIN32_FIND_DATAA found;
        // The folder must end in a backslash, or the pattern would match its siblings that share
        // the beginning of its name.
        HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::string name = found.cFileName;
                // Without this the recursion would go into the folder itself and its parent. In a
                // do loop, continue still evaluates the condition, so the search moves on.
                if (name == "." || name == "..") continue;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    Remove(folder + name + "\\");
                } else {
                    DeleteFileA((folder + name).c_str());
                }
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        // Removes only an empty folder, which is why the contents go first and the search handle
        // is closed before.
        RemoveDirectoryA(folder.c_str());
    }
    std::string path;
};

// EnumWindows callback: stops at the "StandinShell" window of the process.
struct ShellSearch {
    DWORD process_id;
    HWND found;
};

BOOL CALLBACK CheckShellWindow(HWND window, LPARAM context) {
    ShellSearch* search = reinterpret_cast<ShellSearch*>(context);
    char name[32] = {};
    GetClassNameA(window, name, sizeof(name));
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // TRUE goes on to the next window, FALSE ends the walk. The class alone is not enough, since
    // shells of other tests may be open at the same time.
    if (owner != search->process_id || std::string(name) != "StandinShell") return TRUE;
    search->found = window;
    return FALSE;
}

// One run of the shell, with its own log, ready event and title.
struct Shell {
    // Ends a shell that a check left running, with exit code 99. After a normal quit the process
    // is already gone and only the handle is closed.
    ~Shell() {
        if (process != nullptr) {
            if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 99);
            CloseHandle(process);
        }
    }

    bool Start(const Folder& folder, const std::string& options, const std::string& exe = kShellExe) {
        log_path = folder.path + UniqueName("log") + ".log";
        std::string event_name = UniqueName("ready");
        // Created before the process, because the shell only opens an existing event. Manual reset
        // keeps it set, even if the shell signals before the wait begins.
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, event_name.c_str());
        // With --no-run the shell logs a command line such as "notepad.exe probe.txt" and starts
        // nothing.
        std::string line = "\"" + exe + "\" --no-run --log \"" + log_path + "\" --ready-event " + event_name + " " + options;
        std::vector<char> writable(line.begin(), line.end());
        writable.push_back('\0');
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        if (!CreateProcessA(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            CloseHandle(ready);
            return false;
        }
        CloseHandle(info.hThread);
        process = info.hProcess;
        process_id = info.dwProcessId;
        // Waiting on the process too means that a shell which dies at the start is noticed at once
        // and not after 30 seconds.
        HANDLE both[2] = {ready, process};
        DWORD woke = WaitForMultipleObjects(2, both, FALSE, 30000);
        CloseHandle(ready);
        // Only the event's index counts as success. On the other outcomes process stays set, so
        // the destructor cleans up.
        if (woke != WAIT_OBJECT_0) return false;
        window = FindShellWindow();
        return window != nullptr;
    }

    // EnumWindows walks a list taken at once. A walk by FindWindowEx from one
    // window to the next stops short when the window it stands on goes away
    // meanwhile, as other tests' shells do when they quit.
    HWND FindShellWindow() const {
        ShellSearch search = {process_id, nullptr};
        EnumWindows(CheckShellWindow, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // False when the shell did not answer: it is stuck, or ran a queued command at once.
    bool Send(ULONG_PTR kind, const std::string& text) const {
        COPYDATASTRUCT data = {};
        data.dwData = kind;
        // The length leaves out the terminating zero; the shell takes the text by this count. An
        // empty command is sent with length 0.
        data.cbData = static_cast<DWORD>(text.size());
        data.lpData = const_cast<char*>(text.data());
        DWORD_PTR reply = 0;
        return SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 15000,
                                   &reply) != 0;
    }
    // Kind 1 runs before the reply, so the log can be read as soon as this returns, unless the
    // send timed out.
    void Command(const std::string& text) const { Send(1, text); }
    bool CommandAsync(const std::string& text) const { return Send(2, text); }

    Lines Log() const {
        Lines lines;
        // The shell still has the file open for writing, so opening it fails unless write sharing
        // is allowed here.
        HANDLE file = CreateFileA(log_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return lines;
        std::string bytes;
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0) bytes.append(chunk, got);
        CloseHandle(file);
        size_t start = 0;
        // Text after the last line feed is left out, so each line returned is complete.
        for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(bytes.substr(start, end - start));
        }
        return lines;
    }

    // The lines a command logged: those after a mark set just before it.
    Lines Run(const std::string& command) const {
        // A label of its own keeps this mark apart from those of earlier runs of the same command.
        std::string label = UniqueName("mark");
        Command("mark " + label);
        Command(command);
        Lines all = Log();
        Lines after;
        for (const std::string& line : all) {
            if (line == "mark\t" + label) {
                // Throws away what came before the mark, and the mark itself. If the mark never
                // reached the log, the whole log is returned, which makes a comparison fail
                // visibly.
                after.clear();
            } else {
                after.push_back(line);
            }
        }
        return after;
    }

    bool WaitLine(const std::string& line) const {
        // Searches the whole log, so a line from earlier in the run also satisfies it; wait for a
        // text that has not occurred yet.
        return WaitFor([&] { return Contains(Log(), line); });
    }

    bool WaitExit(DWORD* exit_code) const {
        if (WaitForSingleObject(process, 20000) != WAIT_OBJECT_0) return false;
        return GetExitCodeProcess(process, exit_code) != FALSE;
    }

    HANDLE process = nullptr;
    DWORD process_id = 0;
    HWND window = nullptr;
    std::string log_path;
};

std::string FileName(const std::string& path) {
    return path.substr(path.find_last_of('\\') + 1);
}

// Four lines, in the order of the calls. The second list of the deaf window lacks 10901 and
// replaces its first, so that window must stay silent when a text is broadcast.
Lines ProbeRegistration(HWND listening, HWND deaf) {
    return {"register\t" + Hex(listening) + "\t10103 10901 0", "register\t" + Hex(listening) + "\t10103 10901 0",
            "register\t" + Hex(deaf) + "\t10103 10901 0", "register\t" + Hex(deaf) + "\t10103 0"};
}

// What beginPlugin of the probe logs, GetBBWnd aside.
Lines BegunProbe(const std::string& file_name) {
    // The windows are looked up now, so call this only after "begin": a plug-in that is begun
    // again has new windows with other handles.
    Lines lines = ProbeRegistration(FindWindowA("StandinProbe", "probe-a"), FindWindowA("StandinProbe", "probe-b"));
    lines.push_back("beginPlugin\t" + file_name + "\t0");
    return lines;
}

// Expected for each showing of the probe's menu. The items of M1 are numbered from 1 in this
// order, which is what the "choose" paths below refer to: "2" is the submenu and "2/1" its only
// item.
const Lines kMenuCalls = {
    "broadcast\t@probe.menu",
    "MakeNamedMenu\tProbe\tprobe-main\t1\tM1",
    "MakeMenuItem\tM1\tSay hello\t@probe.hello\t1",
    "MakeNamedMenu\tMore\tprobe-more\t0\tM2",
    "MakeMenuItem\tM2\tDeep\t@probe.deep\t0",
    "MakeSubmenu\tM1\tM2\tMore",
    "MakeMenuItem\tM1\tRun\tnotepad.exe probe.txt\t0",
    "ShowMenu\tM1",
};

void CheckStartAndRegistration(const Shell& shell) {
    HWND listening = FindWindowA("StandinProbe", "probe-a");
    HWND deaf = FindWindowA("StandinProbe", "probe-b");
    Expect(listening != nullptr && deaf != nullptr, "the probe's windows exist");
    Lines log = shell.Log();
    Lines registration;
    for (const std::string& line : log) {
        // The number 9 is the length of "register" and its tab.
        if (line.compare(0, 9, "register\t") == 0) registration.push_back(line);
    }
    ExpectLines(registration, ProbeRegistration(listening, deaf), "registration lists, one per call");
    Expect(Contains(log, "GetBBWnd"), "GetBBWnd logged", log);
    // Holds because the shell sets the ready event only after the last beginPlugin has returned;
    // later commands would add lines, so this check comes first.
    Expect(!log.empty() && log.back() == "beginPlugin\tprobe_plugin.dll\t0", "beginPlugin logged last with its result",
           log);
}

void CheckMenus(const Shell& shell) {
    ExpectLines(shell.Run("broadcast @probe.menu"), kMenuCalls, "menu calls with exact arguments, named M1, M2");
    ExpectLines(shell.Run("broadcast @probe.menu"), kMenuCalls, "menus asked for again by identifier are reused");

    // After the rebuild M1 holds three items again, not six; "Say hello"'s
    // command was spoilt in the probe's buffer right after the call.
    struct Case {
        const char* path;
        Lines expected;
    };
    // "2" names the submenu, which does nothing and is no error. "1/1" looks for a submenu under a
    // plain item, and "4" and "2/2" lie just past the end. A command with "@" is broadcast, and
    // the probe answers with its echo menu.
    const Case cases[] = {
        {"1", {"broadcast\t@probe.hello", "MakeNamedMenu\t@probe.hello\tprobe-echo\t0\tM3"}},
        {"2/1", {"broadcast\t@probe.deep", "MakeNamedMenu\t@probe.deep\tprobe-echo\t0\tM3"}},
        {"3", {"run\tnotepad.exe probe.txt"}},
        {"2", {}},
        {"4", {"error\tchoose 4"}},
        {"2/2", {"error\tchoose 2/2"}},
        {"1/1", {"error\tchoose 1/1"}},
        {"0", {"error\tchoose 0"}},
        {"2/", {"error\tchoose 2/"}},
        {"x", {"error\tchoose x"}},
        {"", {"error\tchoose "}},
    };
    for (const Case& c : cases) {
        ExpectLines(shell.Run(std::string("choose ") + c.path), c.expected, std::string("choose ") + c.path);
    }
}

void CheckBroadcasts(const Shell& shell) {
    struct Case {
        const char* what;
        std::string command;
        Lines expected;
    };
    // The menu names carry on from CheckMenus: the echo menu is already M3, so the null broadcast
    // gets M4. In the control bytes case the tab, 0x01 and 0x1F are below 0x20 and are escaped;
    // the backslash, 0xE9 and 0x7F pass unchanged.
    const Case cases[] = {
        {"empty text", "broadcast ", {"broadcast\t", "MakeNamedMenu\t\tprobe-echo\t0\tM3"}},
        {"null text", "broadcast-null", {"broadcast-null", "MakeNamedMenu\tnull broadcast\tprobe-null\t0\tM4"}},
        {"only the first blank is cut", "broadcast  two  blanks",
         {"broadcast\t two  blanks", "MakeNamedMenu\t two  blanks\tprobe-echo\t0\tM3"}},
        {"control bytes escaped, others kept", "broadcast a\tb\x01\x1f\\x\xe9\x7f",
         {"broadcast\ta\\x09b\\x01\\x1F\\x\xe9\x7f", "MakeNamedMenu\ta\\x09b\\x01\\x1F\\x\xe9\x7f\tprobe-echo\t0\tM3"}},
        {"a line break in a text", "broadcast one\r\ntwo",
         {"broadcast\tone\\x0D\\x0Atwo", "MakeNamedMenu\tone\\x0D\\x0Atwo\tprobe-echo\t0\tM3"}},
    };
    for (const Case& c : cases) ExpectLines(shell.Run(c.command), c.expected, std::string("broadcast: ") + c.what);

    // Null texts appear as empty fields and a null menu as "null". M5 follows from the M4 of the
    // case before.
    const Lines nulls = {
        "broadcast\t@probe.nulls",
        "MakeNamedMenu\t\t\t7\tM5",
        "MakeMenuItem\tM5\t\t\t2",
        "MakeMenuItem\tnull\torphan\t@probe.orphan\t0",
        "MakeSubmenu\tM5\tnull\t",
        "MakeSubmenu\tnull\tM5\torphan",
        "ShowMenu\tnull",
        "ShowMenu\t0x00001234",
    };
    ExpectLines(shell.Run("broadcast @probe.nulls"), nulls, "null texts and bad menus are logged and ignored");
    // Choosing item 1 still works only if the bad calls above did not replace the shown menu.
    ExpectLines(shell.Run("choose 1"), {"broadcast\t@probe.hello", "MakeNamedMenu\t@probe.hello\tprobe-echo\t0\tM3"},
                "a bad ShowMenu leaves the last shown menu");
}

void CheckControl(const Shell& shell) {
    struct Case {
        std::string command;
        Lines expected;
    };
    // "mark" may stand alone and logs an empty field, while "broadcast" needs a text, and "begin"
    // and "quit" accept none.
    const Case cases[] = {
        {"mark", {"mark\t"}},
        {"info 1", {"pluginInfo\tprobe_plugin.dll\t1\tProbe"}},
        {"info 2", {"pluginInfo\tprobe_plugin.dll\t2\t1.0"}},
        {"nonsense", {"error\tnonsense"}},
        {"broadcast", {"error\tbroadcast"}},
        {"begin now", {"error\tbegin now"}},
        {"quit now", {"error\tquit now"}},
        {"info x", {"error\tinfo x"}},
    };
    for (const Case& c : cases) ExpectLines(shell.Run(c.command), c.expected, "control: " + c.command);

    std::string label = UniqueName("kind");
    shell.Command("mark " + label);
    // 1 and 2 are the kinds the shell knows. The text is a valid command, so the refusal must come
    // from the kind.
    shell.Send(3, "stats");
    Lines log = shell.Log();
    Expect(!log.empty() && log.back() == "error\tdwData 3\tstats", "an unknown dwData is refused", log);

    Lines stats = shell.Run("stats");
    // Any count other than one line leaves the fields empty, which fails the shape check below.
    Lines fields = stats.size() == 1 ? SplitTabs(stats[0]) : Lines();
    const std::string names[] = {"handles=", "gdi=", "user=", "private="};
    bool shaped = fields.size() == 5 && fields[0] == "stats";
    long long values[4] = {};
    // Stops at the first field of the wrong shape; the values not reached stay 0 and fail the
    // second check as well.
    for (int i = 0; shaped && i < 4; ++i) {
        std::string number = fields[i + 1].substr(names[i].size());
        shaped = fields[i + 1].compare(0, names[i].size(), names[i]) == 0 && !number.empty() &&
                 number.find_first_not_of("-0123456789") == std::string::npos;
        values[i] = shaped ? std::atoll(number.c_str()) : 0;
    }
    Expect(shaped, "stats line: handles, gdi, user, private", stats);
    Expect(values[0] != 0 && values[1] != 0 && values[2] != 0 && values[3] > 0,
           "counts are positive, or -1 where the system keeps none; private bytes always", stats);
}

void CheckQueuedCommands(const Shell& shell) {
    // The shell only queues and posts before it replies, so this returns although the box stays
    // open until it is closed below.
    Expect(shell.CommandAsync("broadcast @probe.modal"), "a queued command returns before it has run");
    HWND box = nullptr;
    // "#32770" is the window class Windows gives to dialogs and message boxes. The condition
    // leaves the handle in box for later.
    Expect(WaitFor([&] { return (box = FindWindowA("#32770", "Probe")) != nullptr; }),
           "a queued command may open a modal box and the sender is free");
    Expect(!Contains(shell.Log(), "done\tbroadcast @probe.modal"), "not done while the box is open");
    // The box runs a message loop on the shell's own thread, so commands sent to the main window
    // are still handled.
    ExpectLines(shell.Run("mark inside"), {"mark\tinside"}, "commands run while the box is open");
    // The same message that a click on OK would send to the box.
    if (box != nullptr) PostMessageA(box, WM_COMMAND, IDOK, 0);
    Expect(shell.WaitLine("done\tbroadcast @probe.modal"), "done logged when the box has closed", shell.Log());

    shell.CommandAsync("mark first");
    shell.CommandAsync("mark second");
    Expect(shell.WaitLine("done\tmark second"), "queued commands run");
    Lines log = shell.Log();
    // The limit by size keeps the iterator inside the log when it has fewer than four lines.
    Lines tail(log.end() - std::min<size_t>(4, log.size()), log.end());
    ExpectLines(tail, {"mark\tfirst", "done\tmark first", "mark\tsecond", "done\tmark second"},
                "queued commands run in order, each followed by done");
}

void CheckQuit(const Shell& shell, const std::string& last_line) {
    shell.Command("quit");
    DWORD exit_code = 1;
    Expect(shell.WaitExit(&exit_code) && exit_code == 0, "quit ends the shell with exit code 0");
    // Read after the process has ended, so nothing can be added behind the last line.
    Lines log = shell.Log();
    Expect(!log.empty() && log.back() == last_line, "quit stops the plug-in: " + last_line, log);
}

void CheckWithProbeAtStart() {
    Folder folder;
    Shell shell;
    // The checks below share this one shell and must keep their order, since the menu numbers and
    // the last shown menu carry over from one to the next.
    if (!shell.Start(folder, "--title \"" + UniqueName("title") + "\" --plugin \"" + kProbeDll + "\"")) {
        Expect(false, "the shell starts with the probe");
        return;
    }
    CheckStartAndRegistration(shell);
    CheckMenus(shell);
    CheckBroadcasts(shell);
    CheckControl(shell);
    CheckQueuedCommands(shell);

    // Quitting while the plug-in has a modal box open ends the box first.
    shell.CommandAsync("broadcast @probe.modal");
    Expect(WaitFor([] { return FindWindowA("#32770", "Probe") != nullptr; }), "the box is open again");
    CheckQuit(shell, "endPlugin\tprobe_plugin.dll");
    Lines log = shell.Log();
    // WM_QUIT first ends the box, so the queued command returns and logs "done"; then the outer
    // loop ends and endPlugin follows. The size test guards the index.
    Expect(log.size() >= 2 && log[log.size() - 2] == "done\tbroadcast @probe.modal",
           "the queued command was done before the plug-in stopped", log);
}

void CheckLoadCommands() {
    Folder folder;
    Shell shell;
    // Nothing creates this file, and the folder is new, so the load is bound to fail.
    std::string missing = folder.path + "missing.dll";
    if (!shell.Start(folder, "--plugin \"" + missing + "\"")) {
        Expect(false, "the shell starts when a plug-in is missing");
        return;
    }
    Lines start = shell.Log();
    std::string failure = "load-failed\t" + missing + "\t";
    // Stays empty unless the log is exactly one line with this beginning; the rest of that line is
    // the error number.
    std::string error = start.size() == 1 && start[0].compare(0, failure.size(), failure) == 0
                            ? start[0].substr(failure.size()) : "";
    Expect(!error.empty() && error.find_first_not_of("0123456789") == std::string::npos && error != "0",
           "a missing plug-in is logged with its error and skipped", start);

    const std::string probe = FileName(kProbeDll);
    ExpectLines(shell.Run("load " + kProbeDll), {"loaded\t" + probe + "\tok"}, "load only loads");
    // The shell does not ask whether the plug-in was begun, so "end" reaches endPlugin here, and
    // "begin" must still work after it.
    ExpectLines(shell.Run("end"), {"endPlugin\t" + probe}, "endPlugin without beginPlugin");
    Lines begun = Without(shell.Run("begin"), "GetBBWnd");
    ExpectLines(begun, BegunProbe(probe), "begin after end");
    ExpectLines(shell.Run("broadcast hi"), {"broadcast\thi", "MakeNamedMenu\thi\tprobe-echo\t0\tM1"},
                "the begun plug-in hears broadcasts");
    ExpectLines(shell.Run("end"), {"endPlugin\t" + probe}, "end");
    // After "end" the probe's windows are gone; the shell drops their registrations and logs only
    // the broadcast itself.
    ExpectLines(shell.Run("broadcast gone"), {"broadcast\tgone"}, "destroyed windows are skipped");
    ExpectLines(shell.Run("free"), {}, "free");
    ExpectLines(shell.Run("begin"), {"error\tbegin"}, "begin with no plug-in loaded");

    // Repeated to show that nothing is left over: a registration kept from an earlier cycle would
    // show up as a second answer to the broadcast. The echo menu is expected to be M1 each time,
    // although the plug-in is loaded anew.
    for (int cycle = 1; cycle <= 3; ++cycle) {
        std::string what = "start/stop cycle " + std::to_string(cycle);
        ExpectLines(shell.Run("load " + kProbeDll), {"loaded\t" + probe + "\tok"}, what + ": load");
        begun = Without(shell.Run("begin"), "GetBBWnd");
        ExpectLines(begun, BegunProbe(probe), what + ": begin");
        ExpectLines(shell.Run("broadcast hi"), {"broadcast\thi", "MakeNamedMenu\thi\tprobe-echo\t0\tM1"},
                    what + ": broadcast heard once");
        ExpectLines(shell.Run("unload"), {"endPlugin\t" + probe}, what + ": unload");
    }

    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof(system));
    // A DLL that is present on the system and loads, but has no beginPlugin or endPlugin.
    std::string no_entries = std::string(system) + "\\version.dll";
    ExpectLines(shell.Run("load " + no_entries), {"no-entry\t" + no_entries}, "a DLL without the entry points");
    ExpectLines(shell.Run("begin"), {"error\tbegin"}, "and it is not kept");

    // Loaded and begun by command and not at the start, to show that quitting ends such a plug-in
    // too.
    shell.Command("load " + kProbeDll);
    shell.Command("begin");
    CheckQuit(shell, "endPlugin\t" + probe);
}

// Without --plugin: every *.dll in "plugins\" beside the exe, by name; at
// exit in reverse order.
void CheckPluginFolder() {
    Folder folder;
    std::string exe = folder.path + "Blackbox.exe";
    std::string plugins = folder.path + "plugins\\";
    CreateDirectoryA(plugins.c_str(), nullptr);
    // The names test the order and the filter: upper and lower case are mixed, and "c_probe.dllx"
    // must not be loaded. The first copy that fails stops the rest.
    bool copied = CopyFileA(kShellExe.c_str(), exe.c_str(), FALSE) &&
                  CopyFileA(kProbeDll.c_str(), (plugins + "b_probe.dll").c_str(), FALSE) &&
                  CopyFileA(kProbeDll.c_str(), (plugins + "A_probe.dll").c_str(), FALSE) &&
                  CopyFileA(kProbeDll.c_str(), (plugins + "c_probe.dllx").c_str(), FALSE);
    Shell shell;
    if (!copied || !shell.Start(folder, "", exe)) {
        Expect(false, "the shell starts from a folder of its own");
        return;
    }
    char title[64] = {};
    GetWindowTextA(shell.window, title, sizeof(title));
    Expect(std::string(title) == "Stand-in shell", std::string("default title, got ") + title);
    Lines begun;
    for (const std::string& line : shell.Log()) {
        // The number 12 is the length of "beginPlugin" and its tab.
        if (line.compare(0, 12, "beginPlugin\t") == 0) begun.push_back(line);
    }
    ExpectLines(begun, {"beginPlugin\tA_probe.dll\t0", "beginPlugin\tb_probe.dll\t0"}, "plug-in folder, by name");
    shell.Command("quit");
    DWORD exit_code = 1;
    Expect(shell.WaitExit(&exit_code) && exit_code == 0, "quit ends the shell");
    Lines log = shell.Log();
    // The last two lines, or fewer if the log is shorter; the order is the reverse of the one
    // checked at the start.
    Lines tail(log.end() - std::min<size_t>(2, log.size()), log.end());
    ExpectLines(tail, {"endPlugin\tb_probe.dll", "endPlugin\tA_probe.dll"}, "plug-ins end in reverse order");
}

}  // namespace

int main() {
    // Each check starts a shell of its own, so a failed start in one does not keep the others from
    // running.
    CheckWithProbeAtStart();
    CheckLoadCommands();
    CheckPluginFolder();
    std::printf("%d passed, %d failed\n", passed, failed);
    // The exit code tells a test runner the outcome: 0 only when nothing failed.
    return failed == 0 ? 0 : 1;
}
