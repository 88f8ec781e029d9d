#include "WinAmpControl_core.h"

namespace {

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Length of the name that starts at `at`: up to the next backslash or the end.
size_t NameLength(const char* text, size_t length, size_t at) {
    size_t end = at;
    while (end < length && text[end] != '\\') ++end;
    return end - at;
}

}  // namespace

bool IsAbsoluteFolderPath(const char* text, size_t length) {
    if (length >= 3 && IsLetter(text[0]) && text[1] == ':' && text[2] == '\\') return true;
    if (length < 2 || text[0] != '\\' || text[1] != '\\') return false;
    const size_t server = NameLength(text, length, 2);
    if (server == 0 || 2 + server == length) return false;
    // "\\.\" and "\\?\" begin device and raw paths, not a server's share.
    if (server == 1 && (text[2] == '.' || text[2] == '?')) return false;
    return NameLength(text, length, 2 + server + 1) > 0;
}

size_t PlayerTextPiece(uint64_t address, size_t wanted, size_t page_size) {
    constexpr uint64_t kAddressSpaceEnd = uint64_t{1} << 32;
    if (address >= kAddressSpaceEnd || page_size == 0) return 0;
    // A mask, not a 64-bit division, which a 32-bit build would take from a
    // runtime library.
    const size_t page_left = page_size - static_cast<size_t>(address & (page_size - 1));
    return page_left < wanted ? page_left : wanted;
}
