// The stand-in shell's main window, its plug-ins, the control commands a
// test sends it, and the call log.
#include "shell.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

// Runs a window that hosts plug-in DLLs and is driven by text commands sent to it from outside.
// WinMain opens the log, creates the window, then loads and begins the plug-ins, since a plug-in
// may register with the window from inside beginPlugin. After that everything arrives through
// ShellWindowProc: registrations fill a table that broadcasts read, and WM_COPYDATA texts go to
// RunCommand at once or through a queue. The plug-in list, the registrations, the queue and the
// log handle are shared file-level state without locks. Shutdown happens after the message loop,
// with the plug-ins stopped before the window is destroyed and the log closed last.
ShellOptions Options;
HWND MainWindow = nullptr;

namespace {

const char kClassName[] = "StandinShell";

using BeginPluginProc = int(__cdecl*)(HINSTANCE);
using EndPluginProc = void(__cdecl*)(HINSTANCE);
using PluginInfoProc = const char*(__cdecl*)(int);

// One loaded DLL. The function pointers point into `module`, so they must not be called after
// FreeLibrary. `info` may stay null, while LoadPlugin refuses a DLL that lacks either of the other
// two.
struct Plugin {
    std::string path;
    HMODULE module = nullptr;
    BeginPluginProc begin = nullptr;
    EndPluginProc end = nullptr;
    PluginInfoProc info = nullptr;
    // Set by BeginPlugin and cleared by EndPlugin; StopPlugins reads it to decide whether
    // endPlugin is still owed.
    bool begun = false;
};

// What one window asked to receive. Register keeps at most one entry for a window; an entry whose
// window has gone stays until the next broadcast sweeps it out.
struct Registration {
    HWND window = nullptr;
    std::vector<int> messages;
};

HANDLE log_file = INVALID_HANDLE_VALUE;
// In load order; a deque, so that a reference held across a call into a
// plug-in stays good if a command loads another meanwhile.
std::deque<Plugin> plugins;
std::vector<Registration> registrations;
// Commands sent with dwData 2, oldest first; one kRunQueuedMessage is posted for each.
std::deque<std::string> queued_commands;

// Writes the low 32 bits of a handle as eight hex digits: 0x1234 becomes "0x00001234". That is ten
// characters and a zero, which fits the buffer.
std::string HexHandle(const void* handle) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(handle)));
    return text;
}

// Cuts after the last slash of either kind, so "C:\p\a.dll" gives "a.dll"; a path without one is
// returned whole.
std::string FileName(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Only marks the window for repainting; PaintStatus counts the plug-ins afresh when WM_PAINT
// arrives. Call it after the list has changed.
void UpdateStatus() {
    if (MainWindow != nullptr) InvalidateRect(MainWindow, nullptr, TRUE);
}

// Plug-ins

bool LoadPlugin(const std::string& path) {
    // This runs the DLL's own DllMain, but beginPlugin is left to the caller, so a test can load a
    // plug-in without beginning it.
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        LogLine({"load-failed", path, std::to_string(GetLastError())});
        return false;
    }
    Plugin plugin;
    plugin.path = path;
    plugin.module = module;
    plugin.begin = reinterpret_cast<BeginPluginProc>(GetProcAddress(module, "beginPlugin"));
    plugin.end = reinterpret_cast<EndPluginProc>(GetProcAddress(module, "endPlugin"));
    plugin.info = reinterpret_cast<PluginInfoProc>(GetProcAddress(module, "pluginInfo"));
    if (plugin.begin == nullptr || plugin.end == nullptr) {
        LogLine({"no-entry", path});
        FreeLibrary(module);
        return false;
    }
    plugins.push_back(plugin);
    UpdateStatus();
    return true;
}

// The flag is set before the call and whatever the result, so a plug-in that reports failure still
// gets its endPlugin in StopPlugins.
void BeginPlugin(Plugin& plugin) {
    plugin.begun = true;
    int result = plugin.begin(plugin.module);
    LogLine({"beginPlugin", FileName(plugin.path), std::to_string(result)});
}

// Clears the flag before the call, so StopPlugins will not end the same plug-in a second time. It
// does not check that the plug-in was begun.
void EndPlugin(Plugin& plugin) {
    plugin.begun = false;
    plugin.end(plugin.module);
    LogLine({"endPlugin", FileName(plugin.path)});
}

// Needs a non-empty list. The entry is copied and removed first, because the module handle is
// still needed afterwards, and ForgetFaultModule must hear of the module while it is still mapped.
// endPlugin is not called here; that is up to the caller.
void FreeLastPlugin() {
    Plugin plugin = plugins.back();
    plugins.pop_back();
    ForgetFaultModule(plugin.module);
    FreeLibrary(plugin.module);
    UpdateStatus();
}

// Works from the last loaded to the first, and skips endPlugin for those never begun or already
// ended.
void StopPlugins() {
    while (!plugins.empty()) {
        if (plugins.back().begun) EndPlugin(plugins.back());
        FreeLastPlugin();
    }
}

// Every *.dll in "plugins\" beside the exe, sorted by name.
std::vector<std::string> DefaultPlugins() {
    char exe[MAX_PATH] = {};
    std::string exe_path(exe, GetModuleFileNameA(nullptr, exe, sizeof(exe)));
    // The + 1 keeps the separator: "C:\bb\Blackbox.exe" gives "C:\bb\plugins\".
    std::string folder = exe_path.substr(0, exe_path.find_last_of("\\/") + 1) + "plugins\\";
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*.dll").c_str(), &found);
    // No folder or no match is not an error: the shell then starts without plug-ins.
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = found.cFileName;
        // "*.dll" also matches longer extensions through their short names.
        bool is_dll = name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".dll") == 0;
        if (is_dll && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // FindNextFile promises no order, and the load order decides which plug-in is the last one
    // that commands such as "end" act on. Case is ignored, so "B.dll" comes after "a.dll".
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) < 0; });
    for (std::string& name : names) name = folder + name;
    return names;
}

// Registration and broadcasts

void Register(HWND window, const int* list) {
    // Builds the new entry in full before touching the table. The list 5, 10901, 0 is logged as "5
    // 10901 0" and stored as 5 and 10901; a null list gives an entry with no messages.
    Registration entry;
    entry.window = window;
    std::string numbers;
    // The list ends with 0; the bound guards against a plug-in that forgets it.
    for (int i = 0; list != nullptr && i < 256; ++i) {
        numbers += (i > 0 ? " " : "") + std::to_string(list[i]);
        if (list[i] == 0) break;
        entry.messages.push_back(list[i]);
    }
    LogLine({"register", HexHandle(window), numbers});
    auto same = std::find_if(registrations.begin(), registrations.end(),
                             [window](const Registration& r) { return r.window == window; });
    // A second registration replaces the first instead of adding to it. So a window that registers
    // twice hears a broadcast once, and one that leaves 10901 out the second time hears none.
    if (same != registrations.end()) {
        *same = entry;
    } else {
        registrations.push_back(entry);
    }
}

// A plug-in may register or vanish while it handles the message, so the
// receivers are taken first.
void SendToListeners(LPARAM text) {
    // Entries of destroyed windows are dropped here, as nothing else removes them.
    registrations.erase(std::remove_if(registrations.begin(), registrations.end(),
                                       [](const Registration& r) { return !IsWindow(r.window); }),
                        registrations.end());
    std::vector<HWND> receivers;
    for (const Registration& entry : registrations) {
        const std::vector<int>& wanted = entry.messages;
        if (std::find(wanted.begin(), wanted.end(), static_cast<int>(kBroadcastMessage)) != wanted.end()) {
            receivers.push_back(entry.window);
        }
    }
    for (HWND window : receivers) {
        // Checked again because an earlier receiver may have destroyed this window. SendMessage
        // returns only when the receiver is done, so `text` needs to live only until this loop
        // ends.
        if (IsWindow(window)) SendMessageA(window, kBroadcastMessage, 0, text);
    }
}

// The line is logged even with --no-run, so a test can see what would have been started.
void StartCommandLine(const std::string& command_line) {
    LogLine({"run", command_line});
    if (Options.no_run) return;
    // CreateProcess takes the command line as a non-const buffer, hence the copy with its own
    // terminating zero. With a null application name, the program is taken from the first word of
    // the line.
    std::vector<char> writable(command_line.begin(), command_line.end());
    writable.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        LogLine({"error", "run", std::to_string(GetLastError())});
        return;
    }
    // Closing both handles does not end the new process; keeping them would leak two handles for
    // each start and show in the "stats" counts.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// Control commands

std::string Stat(long long value, bool ok) {
    // Gives "-1" for a figure that could not be read, so that it cannot be mistaken for a true 0.
    return ok ? std::to_string(value) : "-1";
}

void LogStats() {
    HANDLE self = GetCurrentProcess();
    DWORD handles = 0;
    // We hold at least the log file, so a count of 0 means none is kept (Wine).
    bool handles_ok = GetProcessHandleCount(self, &handles) != FALSE && handles > 0;
    // GetGuiResources returns 0 both on failure and when there are no objects. Clearing the error
    // code first lets the two be told apart.
    SetLastError(0);
    DWORD gdi = GetGuiResources(self, GR_GDIOBJECTS);
    bool gdi_ok = gdi != 0 || GetLastError() == 0;
    SetLastError(0);
    DWORD user = GetGuiResources(self, GR_USEROBJECTS);
    bool user_ok = user != 0 || GetLastError() == 0;
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof(memory);
    bool memory_ok =
        GetProcessMemoryInfo(self, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof(memory)) != FALSE;
    // Both are the commit charge; Wine fills only the older field.
    SIZE_T private_bytes = memory.PrivateUsage != 0 ? memory.PrivateUsage : memory.PagefileUsage;
    LogLine({"stats", "handles=" + Stat(handles, handles_ok), "gdi=" + Stat(gdi, gdi_ok),
             "user=" + Stat(user, user_ok), "private=" + Stat(private_bytes, memory_ok && private_bytes > 0)});
}

// The CPU time this process has used, in units of 100 ns: for benchmarks,
// which cannot read another process's times under Wine.
void LogCpu() {
    FILETIME created, exited, kernel, user;
    bool ok = GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user) != FALSE;
    // Joins the two 32-bit halves; the high one is widened before the shift, or its bits would be
    // lost. High 1 and low 5 give 4294967301, and 10000000 units are one second.
    auto ticks = [](const FILETIME& t) {
        return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    LogLine({"cpu", "user=" + Stat(ticks(user), ok), "kernel=" + Stat(ticks(kernel), ok)});
}

// Commands that act on the most recently loaded plug-in.
bool RunPluginCommand(const std::string& word) {
    // With nothing loaded the command fails, and RunCommand logs it as an error.
    if (plugins.empty()) return false;
    Plugin& last = plugins.back();
    if (word == "begin") {
        BeginPlugin(last);
    } else if (word == "end") {
        EndPlugin(last);
    } else if (word == "free") {
        FreeLastPlugin();
    } else {  // unload
        EndPlugin(last);
        FreeLastPlugin();
    }
    return true;
}

// Accepts only digits and minus signs, so "info -1" reaches the plug-in while "info x" is refused.
// A null answer is logged as the word "null".
bool RunPluginInfo(const std::string& field) {
    if (plugins.empty() || plugins.back().info == nullptr || field.empty() ||
        field.find_first_not_of("-0123456789") != std::string::npos) {
        return false;
    }
    const char* text = plugins.back().info(std::atoi(field.c_str()));
    LogLine({"pluginInfo", FileName(plugins.back().path), field, text != nullptr ? text : "null"});
    return true;
}

// The first word, then the rest after exactly one blank.
void RunCommand(const std::string& command) {
    // Without a blank, npos makes the whole text the word. "mark  a" with two blanks keeps " a" as
    // the rest, and "broadcast " sends an empty text, whereas "stats " counts as having a rest and
    // is refused.
    size_t blank = command.find(' ');
    bool has_rest = blank != std::string::npos;
    std::string word = command.substr(0, blank);
    std::string rest = has_rest ? command.substr(blank + 1) : std::string();
    bool ok = true;
    if (word == "broadcast" && has_rest) {
        Broadcast(rest);
    } else if (word == "broadcast-null" && !has_rest) {
        LogLine({"broadcast-null"});
        SendToListeners(0);
    } else if (word == "choose" && has_rest) {
        ok = ChooseMenuItem(rest);
    } else if (word == "load" && has_rest) {
        // A failed load is not flagged through `ok`, because LoadPlugin has already logged its own
        // line.
        if (LoadPlugin(rest)) LogLine({"loaded", FileName(rest), "ok"});
    } else if ((word == "begin" || word == "end" || word == "free" || word == "unload") && !has_rest) {
        ok = RunPluginCommand(word);
    } else if (word == "info" && has_rest) {
        ok = RunPluginInfo(rest);
    } else if (word == "mark") {
        LogLine({"mark", rest});
    } else if (word == "stats" && !has_rest) {
        LogStats();
    } else if (word == "cpu" && !has_rest) {
        LogCpu();
    } else if (word == "faults" || word == "fail" || word == "short" || word == "counts") {
        ok = RunFaultCommand(word, rest, plugins.empty() ? nullptr : plugins.back().module);
    } else if (word == "quit" && !has_rest) {
        // Posted, not sent, so this command returns to its sender before the shutdown begins.
        PostMessageA(MainWindow, WM_CLOSE, 0, 0);
    } else {
        ok = false;
    }
    if (!ok) LogLine({"error", command});
}

// The sender's memory is valid only while WM_COPYDATA is handled, so the text is copied out by its
// byte count. "quit" sent with its zero arrives as 5 bytes and is cut to 4. With dwData 1 the
// sender waits until the command has finished.
void ReceiveCommand(const COPYDATASTRUCT* data) {
    if (data == nullptr) return;
    const char* bytes = static_cast<const char*>(data->lpData);
    std::string command = bytes != nullptr ? std::string(bytes, data->cbData) : std::string();
    command.resize(std::strlen(command.c_str()));  // a sender may count the terminating zero
    if (data->dwData == 1) {
        RunCommand(command);
    } else if (data->dwData == 2) {
        // Queued, for commands that open a modal box the sender must be free to close.
        queued_commands.push_back(command);
        PostMessageA(MainWindow, kRunQueuedMessage, 0, 0);
    } else {
        LogLine({"error", "dwData " + std::to_string(data->dwData), command});
    }
}

void RunQueuedCommand() {
    if (queued_commands.empty()) return;
    std::string command = queued_commands.front();
    // Taken off before it runs: a command that opens a modal box pumps messages, and a nested call
    // must find the next command, not this one again. "done" is logged once the command has
    // returned.
    queued_commands.pop_front();
    RunCommand(command);
    LogLine({"done", command});
}

void PaintStatus(HWND window) {
    PAINTSTRUCT paint;
    // BeginPaint also clears the update region; without it Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(window, &paint);
    RECT area;
    GetClientRect(window, &area);
    std::string text = "Stand-in shell: " + std::to_string(plugins.size()) + " plug-in(s) loaded";
    DrawTextA(dc, text.c_str(), -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(window, &paint);
}

LRESULT CALLBACK ShellWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case kRegisterMessage:
        Register(reinterpret_cast<HWND>(wparam), reinterpret_cast<const int*>(lparam));
        return 0;
    case WM_COPYDATA:
        ReceiveCommand(reinterpret_cast<const COPYDATASTRUCT*>(lparam));
        // Says only that the message was handled; a command that failed shows in the log, not in
        // this reply.
        return TRUE;
    case kRunQueuedMessage:
        RunQueuedCommand();
        return 0;
    case kShowPopupMessage:
        ShowPopupNow(reinterpret_cast<void*>(wparam));
        return 0;
    case WM_PAINT:
        PaintStatus(window);
        return 0;
    case WM_CLOSE:
    case WM_DESTROY:
        // The plug-ins stop when the outermost loop has ended: WM_QUIT also
        // ends a modal box a plug-in has open, so none of its code is running.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Settings needed only during start-up. The errors are collected because the log is not open yet
// while the arguments are parsed.
struct StartOptions {
    std::string title = "Stand-in shell";
    std::string log_path;
    std::string ready_event;
    std::vector<std::string> plugins;
    std::vector<std::string> errors;
};

StartOptions ParseArguments(int count, char** arguments) {
    StartOptions start;
    for (int i = 1; i < count; ++i) {
        std::string option = arguments[i];
        // An option that needs a value but comes last falls through to the errors. A value is
        // taken as it stands, so "--title --popup" sets the title to "--popup".
        bool has_value = i + 1 < count;
        if (option == "--popup") {
            Options.popup = true;
        } else if (option == "--no-run") {
            Options.no_run = true;
        } else if (option == "--title" && has_value) {
            start.title = arguments[++i];
        } else if (option == "--log" && has_value) {
            start.log_path = arguments[++i];
        } else if (option == "--ready-event" && has_value) {
            start.ready_event = arguments[++i];
        } else if (option == "--plugin" && has_value) {
            start.plugins.push_back(arguments[++i]);
        } else {
            start.errors.push_back(option);
        }
    }
    return start;
}

void SignalReady(const std::string& name) {
    // Opens an event that must already exist; whoever waits for the shell has to create it before
    // starting it.
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str());
    if (event == nullptr) {
        LogLine({"error", "ready-event", name, std::to_string(GetLastError())});
        return;
    }
    SetEvent(event);
    CloseHandle(event);
}

}  // namespace

std::string TextOf(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

// Does nothing until the log is open. Control bytes are escaped so that a TAB or line feed inside
// a field cannot be taken for a separator: "a", TAB, "b" is written as a\x09b.
void LogLine(std::initializer_list<std::string> fields) {
    if (log_file == INVALID_HANDLE_VALUE) return;
    std::string line;
    for (const std::string& field : fields) {
        if (&field != fields.begin()) line += '\t';
        for (char c : field) {
            // Made unsigned because a plain char may be negative: 0xE9 would compare as -23 and be
            // escaped as a control byte.
            unsigned char byte = static_cast<unsigned char>(c);
            if (byte < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
                line += escaped;
            } else {
                line += c;
            }
        }
    }
    line += '\n';
    // One write per line, so that a reader never sees half of one.
    DWORD written = 0;
    WriteFile(log_file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void Broadcast(const std::string& text) {
    LogLine({"broadcast", text});
    std::string copy = text;  // lives until every receiver has returned
    SendToListeners(reinterpret_cast<LPARAM>(copy.c_str()));
}

void CarryOut(const std::string& command) {
    if (command.empty()) return;
    if (command[0] == '@') {
        Broadcast(command);
    } else {
        StartCommandLine(command);
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    StartOptions start = ParseArguments(__argc, __argv);
    InstallFaultWatch();
    if (!start.log_path.empty()) {
        // Append access with OPEN_ALWAYS keeps earlier content and puts each write at the end. The
        // sharing flags let a test read, or even delete, the log while the shell runs.
        log_file = CreateFileA(start.log_path.c_str(), FILE_APPEND_DATA,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    for (const std::string& error : start.errors) LogLine({"error", "option", error});

    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = ShellWindowProc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = kClassName;
    RegisterClassA(&window_class);
    MainWindow = CreateWindowExA(0, kClassName, start.title.c_str(), WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                                 CW_USEDEFAULT, CW_USEDEFAULT, 360, 100, nullptr, nullptr, instance, nullptr);
    if (MainWindow == nullptr) {
        // A start that fails says why: the call, its error code, the display and the session.
        const DWORD error = GetLastError();
        char display[64] = "none", prefix[MAX_PATH] = "none";
        GetEnvironmentVariableA("DISPLAY", display, sizeof(display));
        GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof(prefix));
        const std::string text = "standin_shell: cannot create its window: CreateWindowExA failed with error " +
                                 std::to_string(error) + " (display " + display + ", prefix " + prefix + ")";
        LogLine({"error", "start", text});
        std::fprintf(stderr, "%s\n", text.c_str());
        return 1;
    }
    ShowWindow(MainWindow, show);
    UpdateWindow(MainWindow);

    std::vector<std::string> paths = start.plugins.empty() ? DefaultPlugins() : start.plugins;
    for (const std::string& path : paths) {
        if (LoadPlugin(path)) BeginPlugin(plugins.back());
    }
    // Signalled only after the beginPlugin calls have returned, so a waiting test finds the
    // plug-ins registered.
    if (!start.ready_event.empty()) SignalReady(start.ready_event);

    MSG message;
    // GetMessage gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // The main window must outlive this step: destroying it first would also destroy the windows
    // it owns, before their plug-ins could clean up.
    StopPlugins();
    if (IsWindow(MainWindow)) DestroyWindow(MainWindow);
    FreeMenus();
    if (log_file != INVALID_HANDLE_VALUE) CloseHandle(log_file);
    return 0;
}
