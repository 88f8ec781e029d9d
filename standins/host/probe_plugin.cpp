// A probe plug-in for the shell's own check. It imports the five functions
// from "Blackbox.exe" as the real plug-in does, and answers broadcasts by
// calling them, so that everything it saw shows in the shell's call log:
//   "@probe.menu"   builds a menu with a submenu and shows it
//   "@probe.nulls"  passes null texts and bad menu pointers
//   "@probe.modal"  opens a message box titled "Probe"
//   anything else   MakeNamedMenu(text, "probe-echo", 0); a null text
//                   gives MakeNamedMenu("null broadcast", "probe-null", 0)
// Both windows register twice: "probe-a" with 10901 both times (it must
// hear a broadcast once), "probe-b" first with 10901 and then without it
// (it must hear none; it reports any it gets).
#include <cstring>

#include "../../bb_sdk/bb_sdk.h"

namespace {

const char kClassName[] = "StandinProbe";
const int kWithoutBroadcast[] = {BB_RECONFIGURE, 0};
const int kWithBroadcast[] = {BB_RECONFIGURE, BB_BROADCAST, 0};

HWND listening_window = nullptr;
HWND deaf_window = nullptr;

void BuildMenu() {
    HostMenu* main_menu = MakeNamedMenu("Probe", "probe-main", 1);
    // The shell must copy texts: this buffer is spoilt right after the call.
    char command[] = "@probe.hello";
    MakeMenuItem(main_menu, "Say hello", command, 1);
    std::memset(command, 'X', sizeof(command) - 1);
    HostMenu* more = MakeNamedMenu("More", "probe-more", 0);
    MakeMenuItem(more, "Deep", "@probe.deep", 0);
    MakeSubmenu(main_menu, more, "More");
    MakeMenuItem(main_menu, "Run", "notepad.exe probe.txt", 0);
    ShowMenu(main_menu);
}

void PassNulls() {
    HostMenu* menu = MakeNamedMenu(nullptr, nullptr, 7);
    MakeMenuItem(menu, nullptr, nullptr, 2);
    MakeMenuItem(nullptr, "orphan", "@probe.orphan", 0);
    MakeSubmenu(menu, nullptr, nullptr);
    MakeSubmenu(nullptr, menu, "orphan");
    ShowMenu(nullptr);
    ShowMenu(reinterpret_cast<HostMenu*>(static_cast<UINT_PTR>(0x00001234)));
}

void OnBroadcast(HWND window, const char* text) {
    if (window == deaf_window) {
        MakeNamedMenu("wrong window", "probe-wrong", 0);
    } else if (text == nullptr) {
        MakeNamedMenu("null broadcast", "probe-null", 0);
    } else if (std::strcmp(text, "@probe.menu") == 0) {
        BuildMenu();
    } else if (std::strcmp(text, "@probe.nulls") == 0) {
        PassNulls();
    } else if (std::strcmp(text, "@probe.modal") == 0) {
        MessageBoxA(window, "Probe box", "Probe", MB_OK);
    } else {
        MakeNamedMenu(text, "probe-echo", 0);
    }
}

LRESULT CALLBACK ProbeWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == BB_BROADCAST) {
        OnBroadcast(window, reinterpret_cast<const char*>(lparam));
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

void Register(HWND window, const int* messages) {
    SendMessageA(GetBBWnd(), BB_REGISTERMESSAGE, reinterpret_cast<WPARAM>(window),
                 reinterpret_cast<LPARAM>(messages));
}

HWND MakeWindow(HINSTANCE module, const char* title, const int* messages) {
    HWND window = CreateWindowExA(0, kClassName, title, WS_POPUP, 0, 0, 0, 0, GetBBWnd(), nullptr, module, nullptr);
    Register(window, messages);
    return window;
}

}  // namespace

extern "C" {

int __cdecl beginPlugin(HINSTANCE module) {
    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = ProbeWindowProc;
    window_class.hInstance = module;
    window_class.lpszClassName = kClassName;
    RegisterClassA(&window_class);
    listening_window = MakeWindow(module, "probe-a", kWithBroadcast);
    Register(listening_window, kWithBroadcast);
    deaf_window = MakeWindow(module, "probe-b", kWithBroadcast);
    Register(deaf_window, kWithoutBroadcast);
    return listening_window != nullptr && deaf_window != nullptr ? 0 : 1;
}

// Also called without beginPlugin by the check: then there is nothing to undo.
void __cdecl endPlugin(HINSTANCE module) {
    if (listening_window != nullptr) DestroyWindow(listening_window);
    if (deaf_window != nullptr) DestroyWindow(deaf_window);
    listening_window = nullptr;
    deaf_window = nullptr;
    UnregisterClassA(kClassName, module);
}

const char* __cdecl pluginInfo(int field) {
    switch (field) {
    case 1: return "Probe";
    case 2: return "1.0";
    default: return "";
    }
}

}  // extern "C"
