/*
 * Runs the plug-in's life inside the shell: the load check, start, stop and the information texts.
 * Starting reads the settings first, because creating the window already uses them for its place
 * and, in WM_CREATE, for the hotkey. Stopping releases what hangs on PluginWindow, which is null
 * again afterwards, so a second stop skips that part.
 */
#include "../TaskBar/TaskBar.h"
#include "../bb_sdk/bb_sdk.h"
#include "../menus/menus.h"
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
    // Still null while WM_CREATE runs, so the handlers there work from their own window argument.
    PluginWindow = window;
    ShowWindow(window, SW_HIDE);
    UpdateWindow(window);
    RegisterHostMessages(window);
    return result;
}

// The hotkey and the tray icon are tied to the window handle, so they go before the window does.
// The class comes after it, since Windows refuses to unregister a class that still has a window.
void StopPlugin(HINSTANCE module) {
    if (PluginWindow != nullptr) {
        UnregisterHotKey(PluginWindow, HOTKEY_ID);
        RemoveTrayIcon(PluginWindow, TRAY_ICON_ID);
        DestroyWindow(PluginWindow);
        PluginWindow = nullptr;
    }
    UnregisterClassA(kClassName, module);
    ForgetKeptCaptions();
}

}  // namespace

int __cdecl beginPlugin(HINSTANCE module) {
    return StartPlugin(module);
}

void __cdecl endPlugin(HINSTANCE module) {
    StopPlugin(module);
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

// The load check is the only work done at load; unloading runs nothing.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    // FALSE at process attach makes the load itself fail, so the shell gets no module to start.
    return CheckHostModule("Blackbox.exe", ShowLoadFailure) ? TRUE : FALSE;
}
