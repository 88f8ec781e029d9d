// The two menus, built anew through the shell's menu functions each time.
#pragma once
#include "menus_core.h"

// Where the playlist menu's captions come from.
enum class CaptionSource {
    Trailer,  // the ID3v1 trailer's artist and title fields as stored, else the path
    BestTag,  // "Artist - Title" from the ID3v2 tag, else the trailer, else the path
};

// How the playlist file is read for a menu.
enum class PlaylistReading {
    PerEntry,  // found, opened and read from the top for every entry
    Once,      // found and opened once, read front to back as the items are made
};

// The settings a playlist menu is built by.
struct MenuSettings {
    CaptionSource source;
    PlaylistReading reading;
    bool keep_captions;  // what each track file gave its caption kept between menus
};

// One item per playlist entry, the current one checked, then shown.
void ShowPlaylistMenu(const MenuSettings& settings);

// Frees what the playlist menus kept of the track files (at the stop).
void ForgetKeptCaptions();

// "Configuration" > "Edit config...", "Activate playlist", "About...".
void ShowPluginMenu();
