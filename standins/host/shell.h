// The stand-in shell: what its parts share. shell.cpp has the main window,
// the plug-ins, the control commands and the call log; menus.cpp has the
// five exported functions and the menus they build.
//
//   Blackbox.exe [--title TEXT] [--plugin PATH]... [--log FILE]
//                [--ready-event NAME] [--popup] [--no-run]
// Without --plugin, every *.dll in "plugins\" beside the exe is loaded.
// Control: WM_COPYDATA to the main window, dwData 1 (run now) or 2 (queue,
// then log "done"), text one of: broadcast TEXT, broadcast-null,
// choose N[/N], load PATH, begin, end, free, unload, info N, mark TEXT,
// stats, quit, and the fault commands of faults.cpp.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <string>

constexpr UINT kRegisterMessage = 10001;   // plug-in -> shell: wParam window, lParam 0-terminated list
constexpr UINT kBroadcastMessage = 10901;  // shell -> plug-in: lParam a command text

constexpr UINT kRunQueuedMessage = WM_APP + 1;  // runs the next queued control command
constexpr UINT kShowPopupMessage = WM_APP + 2;  // wParam: the menu record to show

struct ShellOptions {
    bool popup = false;   // show menus as real popups
    bool no_run = false;  // log command lines instead of starting them
};
extern ShellOptions Options;
extern HWND MainWindow;

// One line of the call log: the fields joined by TAB, control bytes written as \xNN.
void LogLine(std::initializer_list<std::string> fields);

// The empty text for a null pointer.
std::string TextOf(const char* text);

// Sends `text` with 10901 to every registered window that asked for it.
void Broadcast(const std::string& text);

// What choosing a menu item does: "@..." is broadcast, anything else started.
void CarryOut(const std::string& command);

// faults.cpp
void InstallFaultWatch();
// faults arm | arm-load | reset | icon, fail NAME K|all, fail none,
// short ReadFile K|all, counts; false
// when the command is not one of these.
bool RunFaultCommand(const std::string& word, const std::string& rest, HMODULE last_plugin);
// The module is about to be unloaded.
void ForgetFaultModule(HMODULE module);
// After "faults held on": logs "held<TAB>handles=N", the file handles the
// plug-in holds at that moment; the menu calls log it before their own line.
void LogHeldHandles();

// menus.cpp
void ShowPopupNow(void* menu);
// Carries out the item at PATH ("3" or "2/1") of the last shown menu; false
// when there is no such item.
bool ChooseMenuItem(const std::string& path);
void FreeMenus();
