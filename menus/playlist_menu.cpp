#include <cstdlib>
#include <cstring>

#include "../WinAmpControl/WinAmpControl.h"
#include "../bb_sdk/bb_sdk.h"
#include "../tags/tags.h"
#include "menus.h"

namespace {

// One character in the system's ANSI code page (RouteToAnsi): no best-fit
// substitutes, one "?" for a character it lacks.
size_t EncodeAnsiCharacter(uint32_t point, char (&bytes)[4]) {
    const AnsiRoute route = RouteToAnsi(point);
    if (route != AnsiRoute::Convert) {
        bytes[0] = route == AnsiRoute::OwnByte ? static_cast<char>(point) : '?';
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

// The system's ANSI code page; UTF-8 where the system's setting makes it so.
CodePage AnsiCodePage() {
    return {EncodeAnsiCharacter, IsAnsiLeadByte, GetACP() == CP_UTF8};
}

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
    Utf8PathCaption(name.ansi, length, AnsiCodePage(), out);
    return out;
}

constexpr size_t kPathCaptionRoom = 1024;

// What each track file gave its caption, kept between menus
// (KeepCaptions=1) until the plug-in stops.
KeptCaptions Kept;

// One menu's reading: the playlist's folder and file, and the entry at hand.
struct MenuBuild {
    explicit MenuBuild(bool want_title) : reader(want_title) {}
    PlaylistFolder folder;
    PlaylistReader reader;
    char* entry = nullptr;  // from malloc; null: the entry could not be read, or held
    char title_line[kTitleLineLimit];
    size_t title_length = 0;
    TrackName name;
};

// ---- How entries are read ----

void ReadEntryPerEntry(MenuBuild* build, int32_t n) {
    ReadPlaylistEntry(build->folder, n, &build->entry);
}

void ReadEntryAndTitlePerEntry(MenuBuild* build, int32_t n) {
    ReadPlaylistEntryAndTitle(build->folder, n, &build->entry, build->title_line, &build->title_length);
}

void ReadEntryOnce(MenuBuild* build, int32_t n) {
    ReadNextPlaylistEntry(&build->reader, &build->folder, n, &build->entry, build->title_line, &build->title_length);
}

// ---- What a track file gives its caption (0: nothing) ----

using CaptionText = char[kBestCaptionLimit + 1];

size_t TrailerFileCaption(const TrackName& name, CaptionText& caption, TrackRead* read) {
    TrackTag tag;
    ReadTrackTag(name, &tag, read);
    char fields[kTagCaptionLimit + 1];
    const size_t length = TagCaption(tag, fields);
    std::memcpy(caption, fields, length);
    caption[length] = '\0';
    return length;
}

size_t BestFileCaption(const TrackName& name, CaptionText& caption, TrackRead* read) {
    TagTexts tags;
    TrackTag tag;
    ReadTrackTags(name, &tags, &tag, read);
    return TrackFileCaption(tags, tag, AnsiCodePage(), caption);
}

using FileCaption = size_t (*)(const TrackName& name, CaptionText& caption, TrackRead* read);

// The file's caption as it was kept, when the file has the stamp it was
// kept with (one attributes query, no open); else read, and kept when the
// read was whole. A name that opens nothing keeps nothing.
size_t KeptFileCaption(FileCaption read_caption, const TrackName& name, CaptionText& caption) {
    unsigned char key[kKeptKeyBytes];
    const size_t key_length = TrackKey(name, key);
    if (key_length == 0) return read_caption(name, caption, nullptr);
    KeptEntry* entry = FindKept(&Kept, key, key_length);
    FileStamp now;
    if (entry != nullptr && QueryTrackStamp(name, &now) && SameStamp(now, KeptStamp(entry))) {
        UseKept(&Kept, entry);
        size_t length = 0;
        const char* kept = KeptCaption(entry, &length);
        std::memcpy(caption, kept, length);
        caption[length] = '\0';
        return length;
    }
    TrackRead read;
    const size_t length = read_caption(name, caption, &read);
    if (read.whole) {
        KeepCaption(&Kept, key, key_length, read.stamp, caption, length);
    } else if (entry != nullptr) {
        ForgetKept(&Kept, key, key_length);
    }
    return length;
}

// What the settings choose, once per menu.
struct MenuPlan {
    void (*read_entry)(MenuBuild* build, int32_t n);
    FileCaption file_caption;
    bool keep;            // the file's caption kept between menus
    bool title_fallback;  // the playlist's title line when the file gives none
    bool position_once;   // the player's position asked once, before the first item
};

MenuPlan PlanMenu(const MenuSettings& settings) {
    const bool best = settings.source == CaptionSource::BestTag;
    const bool once = settings.reading == PlaylistReading::Once;
    MenuPlan plan;
    plan.read_entry = once ? ReadEntryOnce : best ? ReadEntryAndTitlePerEntry : ReadEntryPerEntry;
    plan.file_caption = best ? BestFileCaption : TrailerFileCaption;
    plan.keep = settings.keep_captions;
    plan.title_fallback = best;
    plan.position_once = once;
    return plan;
}

// The item's caption: what the file gives, else (best tags) the playlist's
// title line, else the path. Points into `caption`, `path_caption` or
// *block (from malloc, for the caller to free).
const char* ItemCaption(const MenuPlan& plan, const MenuBuild& build, CaptionText& caption, char* path_caption,
                        char** block) {
    size_t length = plan.keep ? KeptFileCaption(plan.file_caption, build.name, caption)
                              : plan.file_caption(build.name, caption, nullptr);
    if (length == 0 && plan.title_fallback) {
        TagText playlist_title;
        ExtinfTitle(build.title_line, build.title_length, &playlist_title, build.folder.utf8);
        length = PlaylistTitleCaption(playlist_title, AnsiCodePage(), caption);
    }
    if (length > 0) return caption;
    return PathCaption(build.name, path_caption, kPathCaptionRoom, block);
}

}  // namespace

void ShowPlaylistMenu(const MenuSettings& settings) {
    const MenuPlan plan = PlanMenu(settings);
    MenuBuild build(settings.source == CaptionSource::BestTag);
    // The folder is asked once, after the write, and holds for every entry.
    if (IsPlayerRunning()) {
        WritePlaylistFile();
        AskPlaylistFolder(&build.folder);
        // Read once: the installation folder's one look-up serves the file's
        // choice and every entry.
        if (settings.reading == PlaylistReading::Once) PinPlayerFolder(&build.folder);
        ChoosePlaylistFile(&build.folder);
    }
    HostMenu* menu = MakeNamedMenu("WinAmp's playlist", "Example_IDMain", 1);
    const int32_t count = GetPlaylistLength();
    // Asked once, the menu shows where the player was when it opened, with
    // one item checked however the player moves meanwhile.
    const int32_t position = plan.position_once && count > 0 ? GetPlaylistPosition() : 0;
    if (plan.keep) BeginKeptMenu(&Kept);
    CaptionText caption;
    char path_caption[kPathCaptionRoom];
    char command[16];
    // A 64-bit counter, so that a length of 2147483647 cannot overflow it.
    for (int64_t item = 1; item <= count; ++item) {
        const int32_t n = static_cast<int32_t>(item);
        build.entry = nullptr;
        build.title_length = 0;
        plan.read_entry(&build, n);
        NameTrack(build.folder, build.entry != nullptr ? build.entry : "", &build.name);
        char* caption_block = nullptr;
        const char* text = ItemCaption(plan, build, caption, path_caption, &caption_block);
        const HostBool checked = (plan.position_once ? position : GetPlaylistPosition()) == n ? 1 : 0;
        EntryCommand(n, command);
        MakeMenuItem(menu, text, command, checked);
        std::free(caption_block);
        std::free(build.entry);
    }
    EndPlaylistRead(&build.reader);
    ShowMenu(menu);
}

void ForgetKeptCaptions() {
    FreeKeptCaptions(&Kept);
}
