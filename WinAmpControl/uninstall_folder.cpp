#include "WinAmpControl_core.h"

#include <cstring>

std::string FolderFromUninstallString(const char* value, size_t length) {
    if (length == 0) return std::string();
    const void* zero = std::memchr(value, '\0', length);
    if (zero != nullptr) length = static_cast<size_t>(static_cast<const char*>(zero) - value);
    std::string text(value, length);
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (!text.empty() && text[0] == '"') text.erase(0, 1);
    size_t last_backslash = text.rfind('\\');
    if (last_backslash == std::string::npos) return std::string();
    text.resize(last_backslash + 1);
    return text;
}
