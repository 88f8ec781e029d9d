// The two menus, built anew through the shell's menu functions each time.
#pragma once
#include "menus_core.h"

// One item per playlist entry, the current one checked, then shown.
void ShowPlaylistMenu();

// "Configuration" > "Edit config...", "Activate playlist", "About...".
void ShowPluginMenu();
