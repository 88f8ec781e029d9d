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

// The joined path being built: the root, then its names, each after a
// backslash.
struct PathBuilder {
    char16_t* out;
    size_t room;    // units `out` may hold, its zero left out
    size_t length;  // units written
    size_t root;    // units of the root, which ".." never removes
    bool overflow;
};

void Put(PathBuilder* path, char16_t c) {
    if (path->length >= path->room) {
        path->overflow = true;
        return;
    }
    path->out[path->length++] = c;
}

// Adds the names of `text`: "." is dropped, ".." removes the name before it
// (never the root), empty names (doubled separators) are dropped.
void AddNames(PathBuilder* path, const char16_t* text, size_t length) {
    size_t at = 0;
    while (at < length) {
        size_t end = at;
        while (end < length && !IsSeparator(text[end])) ++end;
        const size_t size = end - at;
        if (size == 1 && text[at] == u'.') {
            // the same folder
        } else if (size == 2 && text[at] == u'.' && text[at + 1] == u'.') {
            while (path->length > path->root && path->out[path->length - 1] != u'\\') --path->length;
            if (path->length > path->root) --path->length;  // the backslash before the name
        } else if (size > 0) {
            Put(path, u'\\');
            for (size_t i = at; i < end; ++i) Put(path, text[i]);
        }
        at = end + 1;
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
    PathBuilder path = {out, room, 0, root, false};
    for (size_t i = 0; i < root; ++i) Put(&path, folder[i] == u'/' ? u'\\' : folder[i]);
    if (form == EntryForm::Relative) AddNames(&path, folder + root, folder_length - root);
    AddNames(&path, entry, entry_length);
    if (path.overflow) return kEntryPathTooLong;
    return path.length;
}
