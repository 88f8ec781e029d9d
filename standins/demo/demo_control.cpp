// The demo's hands inside the Wine desktop, one action per run:
//
//   demo_control window TITLE SECONDS    waits for the visible window, prints "x y width height"
//   demo_control move TITLE X Y          moves the window, without activating it
//   demo_control close TITLE             asks the window to close (WM_CLOSE)
//   demo_control menus COUNT SECONDS     waits for COUNT open popup menus, prints each
//                                        "x y width height", topmost first
//   demo_control no-menus SECONDS        waits until no popup menu is open
//   demo_control tray-point              prints "x y", the middle of the plug-in's tray icon
//   demo_control tray-message            posts the tray's left-button callback to the plug-in
//   demo_control shell TITLE TEXT        runs a control command in the stand-in shell
//   demo_control point X Y               puts the mouse pointer at (X, Y)
//   demo_control click X Y [X2 Y2]       a left click at (X, Y), then the pointer to
//                                        (X2, Y2) before a tooltip can come up there
//   demo_control keys KEY...             presses keys one after the other: a name
//                                        (Down, Return, F12, ...), modifiers joined
//                                        with "+" (alt+F12), "*N" after it repeats
//
// Keys and clicks go in through SendInput, as from the keyboard and the
// mouse, into the Wine desktop whatever has the focus of the X display.
// Exit code 0 when done, 1 when the window or menus did not come, 2 on a
// bad command line.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kPluginClass[] = "Trackpick";
constexpr UINT kPluginTrayId = 1;
constexpr UINT kPluginTrayMessage = WM_APP + 1;
constexpr int kPollMs = 50;

void PrintRect(const RECT& rect) {
    std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

HWND FindByTitle(const std::string& title) {
    return FindWindowA(nullptr, title.c_str());
}

template <typename Condition>
bool WaitFor(Condition done, double seconds) {
    DWORD limit = static_cast<DWORD>(seconds * 1000);
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > limit) return false;
        Sleep(kPollMs);
    }
    return true;
}

BOOL CALLBACK CollectMenu(HWND window, LPARAM list) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof(name));
    if (std::string(name) == "#32768" && IsWindowVisible(window)) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    }
    return TRUE;
}

// Open popup menus in z-order, topmost first.
std::vector<HWND> OpenMenus() {
    std::vector<HWND> menus;
    EnumWindows(CollectMenu, reinterpret_cast<LPARAM>(&menus));
    return menus;
}

int Window(const std::string& title, double seconds) {
    HWND window = nullptr;
    if (!WaitFor([&] { return (window = FindByTitle(title)) != nullptr && IsWindowVisible(window); }, seconds)) {
        return 1;
    }
    RECT rect;
    GetWindowRect(window, &rect);
    PrintRect(rect);
    return 0;
}

int Move(const std::string& title, int x, int y) {
    HWND window = FindByTitle(title);
    if (window == nullptr) return 1;
    return SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) ? 0 : 1;
}

int Close(const std::string& title) {
    HWND window = FindByTitle(title);
    if (window == nullptr) return 1;
    return PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : 1;
}

int Menus(size_t count, double seconds) {
    std::vector<HWND> menus;
    if (!WaitFor([&] { return (menus = OpenMenus()).size() >= count; }, seconds)) return 1;
    for (HWND menu : menus) {
        RECT rect;
        GetWindowRect(menu, &rect);
        PrintRect(rect);
    }
    return 0;
}

int NoMenus(double seconds) {
    return WaitFor([] { return OpenMenus().empty(); }, seconds) ? 0 : 1;
}

// The system's own answer when it has one; else the tray's rightmost slot,
// where the tray of Wine's desktop puts the first icon it shows.
int TrayPoint() {
    HWND plugin = FindWindowA(kPluginClass, nullptr);
    if (plugin == nullptr) return 1;
    NOTIFYICONIDENTIFIER icon = {};
    icon.cbSize = sizeof(icon);
    icon.hWnd = plugin;
    icon.uID = kPluginTrayId;
    RECT rect = {};
    if (Shell_NotifyIconGetRect(&icon, &rect) == S_OK && rect.right > rect.left) {
        std::printf("%ld %ld system\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        return 0;
    }
    HWND tray = FindWindowA("Shell_TrayWnd", nullptr);
    if (tray == nullptr || !GetWindowRect(tray, &rect)) return 1;
    int slot = GetSystemMetrics(SM_CXSMICON) + 4;  // the icon and a border of 2 on each side
    std::printf("%ld %ld rightmost\n", rect.right - slot / 2, (rect.top + rect.bottom) / 2);
    return 0;
}

int TrayMessage() {
    HWND plugin = FindWindowA(kPluginClass, nullptr);
    if (plugin == nullptr) return 1;
    return PostMessageA(plugin, kPluginTrayMessage, kPluginTrayId, WM_LBUTTONDOWN) ? 0 : 1;
}

int ShellCommand(const std::string& title, const std::string& text) {
    HWND shell = FindByTitle(title);
    if (shell == nullptr) return 1;
    COPYDATASTRUCT data = {};
    data.dwData = 1;
    data.cbData = static_cast<DWORD>(text.size());
    data.lpData = const_cast<char*>(text.data());
    DWORD_PTR reply = 0;
    return SendMessageTimeoutA(shell, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 20000,
                               &reply) != 0 && reply != 0
               ? 0
               : 1;
}

struct KeyName {
    const char* name;
    WORD key;
};

const KeyName kKeys[] = {
    {"alt", VK_MENU},     {"ctrl", VK_CONTROL}, {"shift", VK_SHIFT},   {"win", VK_LWIN},
    {"Down", VK_DOWN},    {"Up", VK_UP},        {"Left", VK_LEFT},     {"Right", VK_RIGHT},
    {"Return", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Tab", VK_TAB},     {"space", VK_SPACE},
};

bool KeyCode(const std::string& name, WORD* key) {
    for (const KeyName& entry : kKeys) {
        if (name == entry.name) {
            *key = entry.key;
            return true;
        }
    }
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 24) {
            *key = static_cast<WORD>(VK_F1 + n - 1);
            return true;
        }
    }
    return false;
}

void AddKey(std::vector<INPUT>& inputs, WORD key, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
}

// "alt+F12*2": the keys held down in order, released in reverse.
bool PressChord(const std::string& key_name) {
    std::string chord = key_name;
    int repeat = 1;
    size_t star = chord.find('*');
    if (star != std::string::npos) {
        repeat = std::atoi(chord.c_str() + star + 1);
        chord.resize(star);
        if (repeat < 1 || repeat > 100) return false;
    }
    std::vector<WORD> keys;
    size_t start = 0;
    for (;;) {
        size_t plus = chord.find('+', start);
        WORD key = 0;
        if (!KeyCode(chord.substr(start, plus == std::string::npos ? std::string::npos : plus - start), &key)) {
            return false;
        }
        keys.push_back(key);
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    for (int i = 0; i < repeat; ++i) {
        std::vector<INPUT> inputs;
        for (WORD key : keys) AddKey(inputs, key, false);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) AddKey(inputs, *it, true);
        // One event at a time, each taken from the queue before the next
        // comes: a hotkey's menu opens while the keys are still down, and
        // must not find the modifier's own press still waiting (Alt would
        // close it).
        for (INPUT& input : inputs) {
            SendInput(1, &input, sizeof(INPUT));
            Sleep(40);
        }
    }
    return true;
}

int Keys(const std::vector<std::string>& key_names) {
    for (const std::string& key_name : key_names) {
        if (!PressChord(key_name)) {
            std::fprintf(stderr, "demo_control: unknown key %s\n", key_name.c_str());
            return 2;
        }
    }
    return 0;
}

int Point(int x, int y) {
    return SetCursorPos(x, y) ? 0 : 1;
}

int Click(int x, int y, bool move_away, int away_x, int away_y) {
    if (!SetCursorPos(x, y)) return 1;
    Sleep(100);
    INPUT inputs[2] = {};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    if (SendInput(2, inputs, sizeof(INPUT)) != 2) return 1;
    if (move_away) {
        Sleep(50);
        SetCursorPos(away_x, away_y);
    }
    return 0;
}

int Usage() {
    std::fputs("usage: demo_control window TITLE SECONDS | move TITLE X Y | close TITLE\n"
               "                    | menus COUNT SECONDS | no-menus SECONDS\n"
               "                    | tray-point | tray-message | shell TITLE TEXT\n"
               "                    | point X Y | click X Y [X2 Y2] | keys KEY...\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);  // lines end in LF alone, for the shell script
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    const std::string& verb = args[0];
    int result = 2;
    if (verb == "window" && args.size() == 3) {
        result = Window(args[1], std::atof(args[2].c_str()));
    } else if (verb == "move" && args.size() == 4) {
        result = Move(args[1], std::atoi(args[2].c_str()), std::atoi(args[3].c_str()));
    } else if (verb == "close" && args.size() == 2) {
        result = Close(args[1]);
    } else if (verb == "menus" && args.size() == 3) {
        result = Menus(static_cast<size_t>(std::atoi(args[1].c_str())), std::atof(args[2].c_str()));
    } else if (verb == "no-menus" && args.size() == 2) {
        result = NoMenus(std::atof(args[1].c_str()));
    } else if (verb == "tray-point" && args.size() == 1) {
        result = TrayPoint();
    } else if (verb == "tray-message" && args.size() == 1) {
        result = TrayMessage();
    } else if (verb == "shell" && args.size() == 3) {
        result = ShellCommand(args[1], args[2]);
    } else if (verb == "point" && args.size() == 3) {
        result = Point(std::atoi(args[1].c_str()), std::atoi(args[2].c_str()));
    } else if (verb == "click" && (args.size() == 3 || args.size() == 5)) {
        bool away = args.size() == 5;
        result = Click(std::atoi(args[1].c_str()), std::atoi(args[2].c_str()), away,
                       away ? std::atoi(args[3].c_str()) : 0, away ? std::atoi(args[4].c_str()) : 0);
    } else if (verb == "keys" && args.size() >= 2) {
        result = Keys(std::vector<std::string>(args.begin() + 1, args.end()));
    } else {
        return Usage();
    }
    std::fflush(stdout);
    return result;
}
