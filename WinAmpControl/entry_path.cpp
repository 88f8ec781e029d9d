#include "WinAmpControl_core.h"

namespace {

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

bool IsAsciiLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Where an absolute path's root ends: after "X:" for a drive, after
// "\\server\share" for a share.
size_t RootLength(const char16_t* path, size_t length) {
    if (IsAsciiLetter(path[0]) && path[1] == u':') return 2;
    size_t at = 2;
    for (int name = 0; name < 2; ++name) {
        if (name == 1) ++at;  // the separator between server and share
        while (at < length && !IsSeparator(path[at])) ++at;
    }
    return at < length ? at : length;
}

// The names of a joined path, from its last to its first: the entry's,
// then the folder's after its root. A name may be empty (between doubled
// separators, after a trailing one).
struct NamesBackwards {
    const char16_t* texts[2];
    size_t lengths[2];
    int part;
    bool started;  // `end` holds a place in texts[part]
    size_t end;    // its units before this place are still to be read
};

bool PreviousName(NamesBackwards* names, const char16_t** name, size_t* size) {
    while (names->part < 2) {
        if (!names->started) {
            names->end = names->lengths[names->part];
            names->started = true;
            if (names->end == 0) {
                ++names->part;
                names->started = false;
                continue;
            }
        }
        const char16_t* text = names->texts[names->part];
        size_t start = names->end;
        while (start > 0 && !IsSeparator(text[start - 1])) --start;
        *name = text + start;
        *size = names->end - start;
        if (start == 0) {
            ++names->part;
            names->started = false;
        } else {
            names->end = start - 1;
        }
        return true;
    }
    return false;
}

// The names the system keeps, each once, the last first, with the size the
// system gives it: "." and empty names go, ".." takes the kept name before
// it away (never the root); the last name loses its trailing dots and
// blanks (when the path does not end with a separator), every other name
// one trailing dot. A name that keeps nothing is left out.
template <typename Visit>
void KeptNames(NamesBackwards names, bool ends_with_separator, Visit visit) {
    size_t parents = 0;  // ".." names met, still to take a name away
    bool last = true;
    const char16_t* name = nullptr;
    size_t size = 0;
    while (PreviousName(&names, &name, &size)) {
        if (size == 0 || (size == 1 && name[0] == u'.')) continue;
        if (size == 2 && name[0] == u'.' && name[1] == u'.') {
            ++parents;
            continue;
        }
        if (parents > 0) {
            --parents;
            continue;
        }
        if (last && !ends_with_separator) {
            while (size > 0 && (name[size - 1] == u'.' || name[size - 1] == u' ')) --size;
        } else if (name[size - 1] == u'.') {
            --size;
        }
        last = false;
        if (size > 0) visit(name, size);
    }
}

}  // namespace

EntryForm ClassifyEntry(const char16_t* entry, size_t length) {
    if (length >= 2 && IsAsciiLetter(entry[0]) && entry[1] == u':') {
        return length >= 3 && IsSeparator(entry[2]) ? EntryForm::Absolute : EntryForm::DriveRelative;
    }
    if (length >= 2 && IsSeparator(entry[0]) && IsSeparator(entry[1])) return EntryForm::Absolute;
    if (length >= 1 && IsSeparator(entry[0])) return EntryForm::Rooted;
    size_t letters = 0;
    while (letters < length && IsAsciiLetter(entry[letters])) ++letters;
    if (letters > 0 && length - letters >= 3 && entry[letters] == u':' && entry[letters + 1] == u'/' &&
        entry[letters + 2] == u'/') {
        return EntryForm::Url;
    }
    return EntryForm::Relative;
}

size_t ResolveEntryPath(const char16_t* folder, size_t folder_length, const char16_t* entry, size_t entry_length,
                        char16_t* out, size_t room) {
    const EntryForm form = ClassifyEntry(entry, entry_length);
    if ((form != EntryForm::Rooted && form != EntryForm::Relative) ||
        ClassifyEntry(folder, folder_length) != EntryForm::Absolute) {
        return kEntryLeftAsItIs;
    }
    const size_t root = RootLength(folder, folder_length);
    NamesBackwards names = {{entry, folder + root}, {entry_length, form == EntryForm::Relative ? folder_length - root : 0},
                            0, false, 0};
    // An empty entry is the folder with a separator after it.
    const bool ends_with_separator = entry_length == 0 || IsSeparator(entry[entry_length - 1]);
    // The limit is the system's, on the name it makes: measured first, so
    // that a name a later ".." takes away costs nothing.
    size_t length = root;
    KeptNames(names, ends_with_separator, [&length](const char16_t*, size_t size) { length += 1 + size; });
    if (length > room) return kEntryPathTooLong;
    for (size_t i = 0; i < root; ++i) out[i] = folder[i] == u'/' ? u'\\' : folder[i];
    size_t at = length;
    KeptNames(names, ends_with_separator, [out, &at](const char16_t* name, size_t size) {
        at -= size;
        for (size_t i = 0; i < size; ++i) out[at + i] = name[i];
        out[--at] = u'\\';
    });
    return length;
}

size_t NameKey(const char16_t* units, const char* ansi, unsigned char (&key)[kKeptKeyBytes]) {
    if (units != nullptr) {
        size_t count = 0;
        while (units[count] != u'\0') {
            if (count == kMaxTrackPath) return 0;
            ++count;
        }
        if (count == 0) return 0;
        key[0] = 'W';
        for (size_t i = 0; i < count; ++i) {
            key[1 + 2 * i] = static_cast<unsigned char>(units[i] & 0xFF);
            key[2 + 2 * i] = static_cast<unsigned char>(units[i] >> 8);
        }
        return 1 + 2 * count;
    }
    size_t bytes = 0;
    while (ansi != nullptr && ansi[bytes] != '\0') {
        if (bytes == kKeptKeyBytes - 1) return 0;
        ++bytes;
    }
    if (bytes == 0) return 0;
    key[0] = 'A';
    for (size_t i = 0; i < bytes; ++i) key[1 + i] = static_cast<unsigned char>(ansi[i]);
    return 1 + bytes;
}
