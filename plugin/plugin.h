// The plug-in's main module: exports, start and stop, settings, the window
// procedure of the hidden message window and the About box.
#pragma once
#include <windows.h>

#include <cstdint>

#include "plugin_core.h"

constexpr int HOTKEY_ID = 31;
constexpr UINT TRAY_ICON_ID = 1;
constexpr UINT TRAY_CALLBACK_MESSAGE = WM_APP + 1;  // 0x8001

extern "C" {
int __cdecl beginPlugin(HINSTANCE module);
void __cdecl endPlugin(HINSTANCE module);
const char* __cdecl pluginInfo(int field);
}

struct Settings {
    int32_t Left;
    int32_t Top;
    int32_t Width;
    int32_t Height;
    int32_t PlayListHotKey;  // virtual-key code
    int32_t PlayListMod;     // 1 Alt, 2 Ctrl, 4 Shift, 8 Windows key, added up
    int32_t Captions;        // 1: from the best tag a file has; 0: from its trailer as stored
    int32_t ReadPlaylistOnce;  // 1: the playlist file read once per menu; 0: once per entry
    int32_t KeepCaptions;      // 1: what each track gave its caption kept between menus; 0: read every menu
};

extern Settings PluginSettings;
extern HWND PluginWindow;

// Reads bbtpick.ini beside the plug-in into PluginSettings.
void LoadSettings();

LRESULT CALLBACK PluginWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The About box's text: seven lines separated by LF CR.
extern const char kAboutText[];
void ShowAboutBox(HWND owner);
