// ResolveEntryPath over any folder and entry: it never writes past its room,
// and a joined path begins with the folder's root and holds no "." or ".."
// name and no doubled or forward separator; an entry that is absolute, a
// URL or "X:name" is always left as it is.
//
// Input: one control byte (the room, as a share of 300 units), then the
// folder and the entry as bytes, divided at the first byte 0x01; each byte
// is one unit, 0x80 and above standing for units beyond ASCII.
#include "WinAmpControl/WinAmpControl_core.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::u16string Units(const uint8_t* data, size_t size) {
    std::u16string units;
    for (size_t i = 0; i < size; ++i) units += data[i] < 0x80 ? static_cast<char16_t>(data[i]) : static_cast<char16_t>(0x400 + data[i]);
    return units;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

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
    if (length == kEntryLeftAsItIs || length == kEntryPathTooLong) return 0;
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
    if (names.find(u"\\.\\") != std::u16string::npos || names.find(u"\\..\\") != std::u16string::npos) std::abort();
    return 0;
}
