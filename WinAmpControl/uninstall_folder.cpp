#include "WinAmpControl_core.h"

#include <cstring>

size_t FolderFromUninstallString(const char* value, size_t length, char* folder) {
    const void* zero = length > 0 ? std::memchr(value, '\0', length) : nullptr;
    if (zero != nullptr) length = static_cast<size_t>(static_cast<const char*>(zero) - value);
    size_t start = length > 0 && value[0] == '"' ? 1 : 0;
    // The folder ends after the last backslash of the text past the quote.
    size_t end = 0;
    for (size_t i = start; i < length; ++i) {
        if (value[i] == '\\') end = i + 1;
    }
    // With no backslash end stays 0, and the folder is empty.
    size_t folder_length = end > start ? end - start : 0;
    // memmove lets folder and value overlap.
    if (folder_length > 0) std::memmove(folder, value + start, folder_length);
    for (size_t i = 0; i < folder_length; ++i) {
        char c = folder[i];
        if (c >= 'a' && c <= 'z') folder[i] = static_cast<char>(c - 'a' + 'A');
    }
    folder[folder_length] = '\0';
    return folder_length;
}
