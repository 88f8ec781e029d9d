// ResolveEntryPath over any folder and entry: it never writes past its room,
// and a joined path begins with the folder's root and holds no "." name,
// no ".." name but one the system makes of "...", and no doubled or
// forward separator; an entry that is absolute, a
// URL or "X:name" is always left as it is. And it is the name the system
// makes, as a plain model of its rules makes it name by name from the left
// (the names on a stack; "." dropped, ".." pops; one trailing dot of a name
// a separator follows dropped, the last name's trailing dots and blanks
// dropped): given whenever that fits the room, refused only when it does not.
//
// Input: one control byte (the room, as a share of 300 units), then the
// folder and the entry as bytes, divided at the first byte 0x01; each byte
// is one unit, 0x80 and above standing for units beyond ASCII.
#include "WinAmpControl/WinAmpControl_core.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::u16string Units(const uint8_t* data, size_t size) {
    std::u16string units;
    for (size_t i = 0; i < size; ++i) units += data[i] < 0x80 ? static_cast<char16_t>(data[i]) : static_cast<char16_t>(0x400 + data[i]);
    return units;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The joined path as the system's rules make it, left to right.
std::u16string SystemJoin(const std::u16string& folder, const std::u16string& entry, EntryForm form) {
    size_t root = 2;
    if (IsSeparator(folder[0])) {
        for (int name = 0; name < 2; ++name) {
            if (name == 1) ++root;
            while (root < folder.size() && !IsSeparator(folder[root])) ++root;
        }
        if (root > folder.size()) root = folder.size();
    }
    std::u16string text = (form == EntryForm::Relative ? folder.substr(root) + u"\\" : std::u16string()) + entry;
    std::vector<std::u16string> names;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = at;
        while (end < text.size() && !IsSeparator(text[end])) ++end;
        std::u16string name = text.substr(at, end - at);
        if (name == u"..") {
            if (!names.empty()) names.pop_back();
        } else if (!name.empty() && name != u".") {
            if (end < text.size() && name.back() == u'.') name.pop_back();  // a separator follows
            names.push_back(name);
        }
        at = end + 1;
    }
    const bool ends_with_separator = !text.empty() && IsSeparator(text.back());
    if (!names.empty() && !ends_with_separator) {
        std::u16string& last = names.back();
        // Where it was followed by a separator it lost one dot already; this takes the rest.
        while (!last.empty() && (last.back() == u'.' || last.back() == u' ')) last.pop_back();
    }
    std::u16string path;
    for (size_t i = 0; i < root; ++i) path += folder[i] == u'/' ? u'\\' : folder[i];
    for (const std::u16string& name : names) {
        if (!name.empty()) path += u"\\" + name;
    }
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t room = data[0] * 300 / 255;
    size_t divide = 1;
    while (divide < size && data[divide] != 0x01) ++divide;
    const std::u16string folder = Units(data + 1, divide - 1);
    const std::u16string entry = divide < size ? Units(data + divide + 1, size - divide - 1) : std::u16string();

    std::u16string out(room + 1, u'#');
    const size_t length = ResolveEntryPath(folder.data(), folder.size(), entry.data(), entry.size(), &out[0], room);
    if (out[room] != u'#') std::abort();
    const EntryForm form = ClassifyEntry(entry.data(), entry.size());
    if (form != EntryForm::Rooted && form != EntryForm::Relative && length != kEntryLeftAsItIs) std::abort();
    if (length == kEntryLeftAsItIs) return 0;
    const std::u16string system = SystemJoin(folder, entry, form);
    if (length == kEntryPathTooLong) {
        if (system.size() <= room) std::abort();  // the system's name fits: refused wrongly
        return 0;
    }
    if (out.substr(0, length) != system) std::abort();
    if (length > room) std::abort();
    const std::u16string path = out.substr(0, length);
    if (ClassifyEntry(path.data(), path.size()) != EntryForm::Absolute &&
        ClassifyEntry(path.data(), path.size()) != EntryForm::DriveRelative) {
        std::abort();
    }
    // The root is the folder's: its drive letter or its two leading separators.
    if (path[0] != (IsSeparator(folder[0]) ? u'\\' : folder[0])) std::abort();
    // The names after the root: "X:", or "\\server\share".
    size_t start = 2;
    if (path[0] == u'\\') {
        for (int name = 0; name < 2 && start < path.size(); ++name) {
            if (name == 1) ++start;
            while (start < path.size() && path[start] != u'\\') ++start;
        }
    }
    for (size_t i = start; i < path.size(); ++i) {
        if (path[i] == u'/') std::abort();
        if (path[i] == u'\\' && i + 1 < path.size() && path[i + 1] == u'\\') std::abort();
    }
    std::u16string names = (start < path.size() ? path.substr(start) : std::u16string()) + u"\\";
    // No "." name; a ".." name only where "..." was written (the system takes one dot of it).
    if (names.find(u"\\.\\") != std::u16string::npos) std::abort();
    if (names.find(u"\\..\\") != std::u16string::npos && entry.find(u"...") == std::u16string::npos &&
        folder.find(u"...") == std::u16string::npos) {
        std::abort();
    }
    return 0;
}
