/*
 * Builds the plugin's main menu with a configuration submenu and shows it. The editor's command
 * line is put together first from three pieces, because the submenu's item needs it.
 */
#include <cstring>

#include "../bb_sdk/bb_sdk.h"
#include "menus.h"

void ShowPluginMenu() {
    HostMenu* main_menu = MakeNamedMenu("bbTrackpick", "Example_IDMain", 1);
    HostMenu* config_menu = MakeNamedMenu("Configuration", "Example_IDConfig", 1);
    // The shell runs this as a command line; the folder goes in unquoted.
    static const char kEditor[] = "notepad ";
    static const char kSettingsName[] = "bbtpick.ini";
    // Only the last piece counts its zero: 8 bytes, the folder, then 12.
    char edit_command[sizeof(kEditor) - 1 + kPluginFolderSize + sizeof(kSettingsName)];
    char folder[kPluginFolderSize];
    size_t folder_length = GetPluginFolder(folder);
    std::memcpy(edit_command, kEditor, sizeof(kEditor) - 1);
    std::memcpy(edit_command + sizeof(kEditor) - 1, folder, folder_length);
    // Copies the name's zero too, which ends the command.
    std::memcpy(edit_command + sizeof(kEditor) - 1 + folder_length, kSettingsName, sizeof(kSettingsName));
    MakeMenuItem(config_menu, "Edit config...", edit_command, 0);
    MakeSubmenu(main_menu, config_menu, "Configuration");
    MakeMenuItem(main_menu, "Activate playlist", "@bbtrackpickactivate", 0);
    MakeMenuItem(main_menu, "About...", "@aboutbbtrackpick", 0);
    ShowMenu(main_menu);
}
