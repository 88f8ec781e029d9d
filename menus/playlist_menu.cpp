#include <cstdlib>

#include "../WinAmpControl/WinAmpControl.h"
#include "../bb_sdk/bb_sdk.h"
#include "menus.h"

void ShowPlaylistMenu() {
    if (IsPlayerRunning()) WritePlaylistFile();
    HostMenu* menu = MakeNamedMenu("WinAmp's playlist", "Example_IDMain", 1);
    int32_t count = GetPlaylistLength();
    TrackTag tag;
    char tag_caption[kTagCaptionLimit + 1];
    char command[16];
    // A 64-bit counter, so that a length of 2147483647 cannot overflow it.
    for (int64_t item = 1; item <= count; ++item) {
        const int32_t n = static_cast<int32_t>(item);
        // An entry that cannot be read, or held, has an empty path.
        char* entry = nullptr;
        ReadPlaylistEntry(n, &entry);
        const char* path = entry != nullptr ? entry : "";
        ReadTrackTag(path, &tag);
        const char* caption = TagCaption(tag, tag_caption) > 0 ? tag_caption : path;
        HostBool checked = GetPlaylistPosition() == n ? 1 : 0;
        EntryCommand(n, command);
        MakeMenuItem(menu, caption, command, checked);
        std::free(entry);
    }
    ShowMenu(menu);
}
