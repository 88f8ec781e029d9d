#include <string>

#include "../bb_sdk/bb_sdk.h"
#include "menus.h"

void ShowPluginMenu() {
    HostMenu* main_menu = MakeNamedMenu("bbTrackpick", "Example_IDMain", 1);
    HostMenu* config_menu = MakeNamedMenu("Configuration", "Example_IDConfig", 1);
    // The shell runs this as a command line; the folder goes in unquoted.
    std::string edit_command = "notepad " + GetPluginFolder() + "bbtpick.ini";
    MakeMenuItem(config_menu, "Edit config...", edit_command.c_str(), 0);
    MakeSubmenu(main_menu, config_menu, "Configuration");
    MakeMenuItem(main_menu, "Activate playlist", "@bbtrackpickactivate", 0);
    MakeMenuItem(main_menu, "About...", "@aboutbbtrackpick", 0);
    ShowMenu(main_menu);
}
