#include <cstdlib>
#include <cstring>

#include "../TaskBar/TaskBar.h"
#include "../WinAmpControl/WinAmpControl.h"
#include "../bb_sdk/bb_sdk.h"
#include "../menus/menus.h"
#include "plugin.h"

namespace {

// Fixed 64-character field, zero after the text, as the tray record holds it.
const char kTrayTip[64] = "Trackpick for BlackBox/BBlean...";

// Sent to every top-level window when the taskbar is re-created (Explorer
// restarted, or the shell's tray): the icons it held are gone. 0 until
// WM_CREATE looks it up, and if the lookup fails.
UINT TaskbarCreatedMessage = 0;

void AddPluginTrayIcon(HWND window) {
    HICON icon = LoadIconA(reinterpret_cast<HINSTANCE>(GetClassLongPtrA(window, GCLP_HMODULE)), "MAINICON");
    AddTrayIcon(window, TRAY_ICON_ID, icon, TRAY_CALLBACK_MESSAGE, kTrayTip);
}

void OnCreate(HWND window) {
    TaskbarCreatedMessage = RegisterWindowMessageA("TaskbarCreated");
    AddPluginTrayIcon(window);
    RegisterHotKey(window, HOTKEY_ID, static_cast<UINT>(PluginSettings.PlayListMod),
                   static_cast<UINT>(PluginSettings.PlayListHotKey));
}

void ShowPlaylist() {
    MenuSettings settings;
    settings.source = PluginSettings.Captions == 1 ? CaptionSource::BestTag : CaptionSource::Trailer;
    settings.reading = PluginSettings.ReadPlaylistOnce == 1 ? PlaylistReading::Once : PlaylistReading::PerEntry;
    settings.keep_captions = PluginSettings.KeepCaptions == 1;
    ShowPlaylistMenu(settings);
}

void RunCommand(HWND window, const char* command, size_t length) {
    if (length == 0) return;
    if (std::strcmp(command, "@aboutbbtrackpick") == 0) {
        ShowAboutBox(window);
    } else if (std::strcmp(command, "@bbtrackpickactivate") == 0) {
        ShowPlaylist();
    } else if (std::strncmp(command, "@@@", 3) == 0) {
        int32_t n = 0;
        if (ParseInteger(command + 3, length - 3, &n)) PlayTrack(n);
    }
}

void OnBroadcast(HWND window, const char* text) {
    // The shell's text is copied once and not read again: a short one on the
    // stack, a longer one on the heap; with no memory for it, nothing happens.
    char short_copy[64];
    size_t length = text != nullptr ? std::strlen(text) : 0;
    char* command = short_copy;
    if (length >= sizeof(short_copy)) {
        command = static_cast<char*>(std::malloc(length + 1));
        if (command == nullptr) return;
    }
    std::memcpy(command, text != nullptr ? text : "", length);
    command[length] = '\0';
    RunCommand(window, command, length);
    if (command != short_copy) std::free(command);
}

void Dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        OnCreate(window);
        break;
    case WM_HOTKEY:
        if (wparam == HOTKEY_ID) ShowPlaylist();
        break;
    case BB_BROADCAST:
        OnBroadcast(window, reinterpret_cast<const char*>(lparam));
        break;
    case TRAY_CALLBACK_MESSAGE:
        if (wparam == TRAY_ICON_ID && (lparam == WM_LBUTTONDOWN || lparam == WM_RBUTTONDOWN)) ShowPluginMenu();
        break;
    default:
        // A registered message number, so it never equals one of the above.
        if (TaskbarCreatedMessage != 0 && message == TaskbarCreatedMessage) AddPluginTrayIcon(window);
        break;
    }
}

}  // namespace

LRESULT CALLBACK PluginWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CLOSE) return 0;  // only endPlugin destroys the window
    Dispatch(window, message, wparam, lparam);
    return DefWindowProcA(window, message, wparam, lparam);
}
