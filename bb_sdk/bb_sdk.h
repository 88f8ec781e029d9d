// The shell interface: the five functions imported from "Blackbox.exe",
// the registration of the plug-in's window, and the plug-in's own folder.
#pragma once
#include <windows.h>

#include "bb_sdk_core.h"

// Opaque menu handle; the shell owns every menu it makes.
struct HostMenu;

// A Boolean crosses the boundary as a 32-bit 0 or 1.
using HostBool = int;

extern "C" {
HWND __cdecl GetBBWnd();
HostMenu* __cdecl MakeNamedMenu(const char* title, const char* menu_id, HostBool popup);
void* __cdecl MakeMenuItem(HostMenu* menu, const char* caption, const char* command, HostBool checked);
void* __cdecl MakeSubmenu(HostMenu* parent, HostMenu* child, const char* caption);
void __cdecl ShowMenu(HostMenu* menu);
}

constexpr UINT BB_REGISTERMESSAGE = 10001;  // plug-in -> shell: deliver the listed messages
constexpr UINT BB_BROADCAST = 10901;        // shell -> plug-in: a command text in lParam
constexpr UINT BB_RECONFIGURE = 10103;      // shell -> plug-in: listed, left to default handling

// 10103, 10901, then the terminating 0.
extern const int HostMessageList[3];

// Sends the registration message to the shell's main window for `window`.
void RegisterHostMessages(HWND window);

// The folder of the plug-in's module file, trailing backslash included;
// empty when the system gives no file name. The module's name is read into
// 261 characters, so the folder and its zero fit in kPluginFolderSize.
// Gives the folder's length.
constexpr size_t kPluginFolderSize = MAX_PATH + 2;
size_t GetPluginFolder(char (&folder)[kPluginFolderSize]);

// The plug-in's own module handle, as the system loaded it.
HINSTANCE PluginModule();

// The load check: tries to load `module_name` and releases it again. When
// it cannot be loaded, calls `report` with the text and caption to show and
// returns false.
using LoadCheckReport = void (*)(const char* text, const char* caption);
bool CheckHostModule(const char* module_name, LoadCheckReport report);
