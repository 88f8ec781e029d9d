// The two menus, built anew through the shell's menu functions each time.
#pragma once
#include "menus_core.h"

// Where the playlist menu's captions come from.
enum class CaptionSource {
    Trailer,  // the ID3v1 trailer's artist and title fields as stored, else the path
    BestTag,  // "Artist - Title" from the ID3v2 tag, else the trailer, else the path
};

// One item per playlist entry, the current one checked, then shown.
void ShowPlaylistMenu(CaptionSource source);

// "Configuration" > "Edit config...", "Activate playlist", "About...".
void ShowPluginMenu();
