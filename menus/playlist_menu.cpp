#include <cstdlib>
#include <cstring>

#include "../WinAmpControl/WinAmpControl.h"
#include "../bb_sdk/bb_sdk.h"
#include "../tags/tags.h"
#include "menus.h"

namespace {

// One character in the system's ANSI code page: no best-fit substitutes, one
// "?" for a character it lacks; a character beyond the 16-bit range (no ANSI
// code page has one) and an invalid sequence (U+FFFD) are "?" too.
size_t EncodeAnsiCharacter(uint32_t point, char (&bytes)[4]) {
    if (point < 0x80) {  // the same byte in every ANSI code page
        bytes[0] = static_cast<char>(point);
        return 1;
    }
    if (point > 0xFFFF || point == 0xFFFD || (point >= 0xD800 && point <= 0xDFFF)) {
        bytes[0] = '?';
        return 1;
    }
    const wchar_t wide = static_cast<wchar_t>(point);
    int size;
    if (GetACP() == CP_UTF8) {  // takes neither the flag nor a default character
        size = WideCharToMultiByte(CP_UTF8, 0, &wide, 1, bytes, sizeof(bytes), nullptr, nullptr);
    } else {
        size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, sizeof(bytes), "?", nullptr);
    }
    if (size <= 0) {
        bytes[0] = '?';
        return 1;
    }
    return static_cast<size_t>(size);
}

bool IsAnsiLeadByte(unsigned char byte) {
    return IsDBCSLeadByte(byte) != FALSE;
}

const CodePage kAnsiCodePage = {EncodeAnsiCharacter, IsAnsiLeadByte};

// The caption of a track no tag names: its entry as written; an entry of
// winamp.m3u8 in UTF-8 as text of the code page, whole (into `converted`
// when it fits, else into a block of the C heap, freed by the caller; where
// there is no room, the entry's bytes as they are).
const char* PathCaption(const TrackName& name, char* converted, size_t room, char** block) {
    if (!name.utf8) return name.ansi;
    const size_t length = std::strlen(name.ansi);
    char* out = converted;
    if (length + 1 > room) {
        *block = static_cast<char*>(std::malloc(length + 1));
        if (*block == nullptr) return name.ansi;
        out = *block;
    }
    Utf8PathCaption(name.ansi, length, kAnsiCodePage, out);
    return out;
}

constexpr size_t kPathCaptionRoom = 1024;

}  // namespace

void ShowPlaylistMenu(CaptionSource source, PlaylistReading reading) {
    const bool once = reading == PlaylistReading::Once;
    // The folder is asked once, after the write, and holds for every entry.
    PlaylistFolder folder;
    if (IsPlayerRunning()) {
        WritePlaylistFile();
        AskPlaylistFolder(&folder);
        // Read once: the installation folder's one look-up serves the file's
        // choice and every entry.
        if (once) PinPlayerFolder(&folder);
        ChoosePlaylistFile(&folder);
    }
    HostMenu* menu = MakeNamedMenu("WinAmp's playlist", "Example_IDMain", 1);
    int32_t count = GetPlaylistLength();
    TrackTag tag;
    TagTexts tags;
    TagText playlist_title;
    char title_line[kTitleLineLimit];
    char tag_caption[kTagCaptionLimit + 1];
    char best_caption[kBestCaptionLimit + 1];
    char command[16];
    TrackName name;
    char path_caption[kPathCaptionRoom];
    PlaylistReader reader(source == CaptionSource::BestTag);
    // A 64-bit counter, so that a length of 2147483647 cannot overflow it.
    for (int64_t item = 1; item <= count; ++item) {
        const int32_t n = static_cast<int32_t>(item);
        // An entry that cannot be read, or held, has an empty path.
        char* entry = nullptr;
        char* caption_block = nullptr;
        const char* caption;
        if (source == CaptionSource::BestTag) {
            size_t title_length = 0;
            if (once) {
                ReadNextPlaylistEntry(&reader, &folder, n, &entry, title_line, &title_length);
            } else {
                ReadPlaylistEntryAndTitle(folder, n, &entry, title_line, &title_length);
            }
            NameTrack(folder, entry != nullptr ? entry : "", &name);
            ReadTrackTags(name, &tags, &tag);
            ExtinfTitle(title_line, title_length, &playlist_title, folder.utf8);
            caption = BestTagCaption(tags, tag, playlist_title, kAnsiCodePage, best_caption) > 0
                          ? best_caption
                          : PathCaption(name, path_caption, sizeof(path_caption), &caption_block);
        } else {
            if (once) {
                size_t title_length = 0;
                ReadNextPlaylistEntry(&reader, &folder, n, &entry, title_line, &title_length);
            } else {
                ReadPlaylistEntry(folder, n, &entry);
            }
            NameTrack(folder, entry != nullptr ? entry : "", &name);
            ReadTrackTag(name, &tag);
            caption = TagCaption(tag, tag_caption) > 0
                          ? tag_caption
                          : PathCaption(name, path_caption, sizeof(path_caption), &caption_block);
        }
        HostBool checked = GetPlaylistPosition() == n ? 1 : 0;
        EntryCommand(n, command);
        MakeMenuItem(menu, caption, command, checked);
        std::free(caption_block);
        std::free(entry);
    }
    EndPlaylistRead(&reader);
    ShowMenu(menu);
}
