#include <cstring>

#include "../text/text_core.h"
#include "WinAmpControl.h"

namespace {

// A relative entry before its joining may be longer than the name it gives
// ("a\..\b"); one longer than this gives no name.
constexpr int kEntryUnitsLimit = 2 * (kMaxTrackPath + 1);

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 units");

// `text` in UTF-16 into `units`; 0 when it does not fit or is not text of
// that code page (with CP_UTF8: not valid UTF-8).
int ToUnits(UINT code_page, const char* text, wchar_t* units, int room) {
    const DWORD flags = code_page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    return MultiByteToWideChar(code_page, flags, text, -1, units, room);  // counts the zero
}

// A Rooted or Relative entry (in UTF-16) joined to the playlist's folder
// into name->wide_path; false when it is to be opened as it is.
bool JoinToFolder(const PlaylistFolder& folder, const wchar_t* entry, size_t entry_length, TrackName* name) {
    char folder_text[kPlayerFolderLimit + 1];
    if (PlaylistFolderPath(folder, folder_text) == 0) return false;
    wchar_t folder_units[kPlayerFolderLimit + 1];
    const int folder_length = ToUnits(CP_ACP, folder_text, folder_units, kPlayerFolderLimit + 1);
    if (folder_length <= 1) return false;
    const size_t length = ResolveEntryPath(reinterpret_cast<const char16_t*>(folder_units),
                                           static_cast<size_t>(folder_length - 1),
                                           reinterpret_cast<const char16_t*>(entry), entry_length,
                                           reinterpret_cast<char16_t*>(name->wide_path), kMaxTrackPath);
    if (length == kEntryLeftAsItIs) return false;
    name->wide = true;
    if (length == kEntryPathTooLong) {
        name->openable = false;
        return true;
    }
    name->wide_path[length] = L'\0';
    return true;
}

bool IsRelativeForm(EntryForm form) {
    return form == EntryForm::Rooted || form == EntryForm::Relative;
}

}  // namespace

void NameTrack(const PlaylistFolder& folder, const char* entry, TrackName* name) {
    *name = TrackName();
    name->ansi = entry;
    const size_t bytes = std::strlen(entry);
    if (bytes == 0) return;  // an entry that could not be read names nothing
    name->utf8 = folder.utf8 && IsUtf8Text(reinterpret_cast<const unsigned char*>(entry), bytes);
    // The first characters decide the form; in a double-byte code page a
    // lead byte is no letter, separator or colon, so the bytes tell too.
    char16_t head[3];
    size_t head_length = 0;
    for (; head_length < 3 && head_length < bytes; ++head_length) {
        const auto byte = static_cast<unsigned char>(entry[head_length]);
        head[head_length] = byte < 0x80 ? byte : 0xFFFF;
    }
    if (!name->utf8 && !IsRelativeForm(ClassifyEntry(head, head_length))) {
        // As the system takes it, within its limit: over 259 bytes, the
        // units they make are counted (a double-byte character is one).
        if (bytes > kMaxTrackPath) {
            const int count = ToUnits(CP_ACP, entry, nullptr, 0);
            name->openable = count > 0 && static_cast<size_t>(count - 1) <= kMaxTrackPath;
        }
        return;
    }

    wchar_t units[kEntryUnitsLimit];
    const int count = ToUnits(name->utf8 ? CP_UTF8 : CP_ACP, entry, units, kEntryUnitsLimit);
    if (count <= 0) {
        // Too long for a name, or no conversion: no file can be opened by it.
        name->wide = true;
        name->openable = false;
        return;
    }
    const size_t length = static_cast<size_t>(count - 1);
    const EntryForm form = ClassifyEntry(reinterpret_cast<const char16_t*>(units), length);
    if (IsRelativeForm(form) && JoinToFolder(folder, units, length, name)) return;
    if (!name->utf8) return;  // no folder to join it to: as it is
    name->wide = true;
    if (length > kMaxTrackPath) {
        name->openable = false;
        return;
    }
    std::memcpy(name->wide_path, units, length * sizeof(wchar_t));
    name->wide_path[length] = L'\0';
}
