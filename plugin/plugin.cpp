#include "../TaskBar/TaskBar.h"
#include "../bb_sdk/bb_sdk.h"
#include "identity.h"
#include "plugin.h"

HWND PluginWindow = nullptr;

namespace {

const char kClassName[] = "Trackpick";

void ShowLoadFailure(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK);
}

int StartPlugin(HINSTANCE module) {
    LoadSettings();

    WNDCLASSA window_class = {};
    window_class.style = CS_DBLCLKS;
    window_class.lpfnWndProc = PluginWindowProc;
    window_class.hInstance = module;
    window_class.lpszClassName = kClassName;
    int result = RegisterClassA(&window_class) != 0 ? 0 : 1;

    HWND shell_window = GetBBWnd();
    // WM_CREATE adds the tray icon and registers the hotkey before this returns.
    HWND window = CreateWindowExA(0, kClassName, kClassName,
                                  WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU,
                                  PluginSettings.Left, PluginSettings.Top, PluginSettings.Width,
                                  PluginSettings.Height, shell_window, nullptr, PluginModule(), nullptr);
    PluginWindow = window;
    ShowWindow(window, SW_HIDE);
    UpdateWindow(window);
    RegisterHostMessages(window);
    return result;
}

void StopPlugin(HINSTANCE module) {
    if (PluginWindow != nullptr) {
        UnregisterHotKey(PluginWindow, HOTKEY_ID);
        RemoveTrayIcon(PluginWindow, TRAY_ICON_ID);
        DestroyWindow(PluginWindow);
        PluginWindow = nullptr;
    }
    UnregisterClassA(kClassName, module);
}

}  // namespace

// Nothing may leave the plug-in into the shell: each export catches all.

int __cdecl beginPlugin(HINSTANCE module) {
    try {
        return StartPlugin(module);
    } catch (...) {
        return 1;
    }
}

void __cdecl endPlugin(HINSTANCE module) {
    try {
        StopPlugin(module);
    } catch (...) {
    }
}

const char* __cdecl pluginInfo(int field) {
    switch (field) {
    case 1: return TRACKPICK_NAME;
    case 2: return TRACKPICK_VERSION;
    case 3: return TRACKPICK_AUTHOR;
    case 4: return TRACKPICK_RELEASE_DATE;
    case 5: return "";
    case 6: return "mailto:" TRACKPICK_EMAIL;
    default: return TRACKPICK_VERSION;
    }
}

// The C++ runtime's release of what it keeps for the process (the reserve it
// builds exceptions in when memory runs out), part of its ABI; no header
// declares it.
namespace __gnu_cxx {
void __freeres() noexcept;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // Unloaded while the shell goes on (or refused by the load check):
        // the runtime's reserve lives on the shell's heap (18.5 KiB in the
        // 32-bit DLL, 73 KiB in the 64-bit one). At the shell's exit there is
        // no need.
        __gnu_cxx::__freeres();
        return TRUE;
    }
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    try {
        return CheckHostModule("Blackbox.exe", ShowLoadFailure) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}
