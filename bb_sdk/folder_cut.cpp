#include "bb_sdk_core.h"

size_t FolderPartLength(const char* path, size_t length, LeadBytePredicate is_lead_byte) {
    size_t folder_length = 0;
    size_t i = 0;
    while (i < length && path[i] != '\0') {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (c == '\\' || c == ':') {
            folder_length = i + 1;
            ++i;
        } else if (is_lead_byte != nullptr && is_lead_byte(c) && i + 1 < length && path[i + 1] != '\0') {
            i += 2;  // the trail byte may look like a backslash; it is not one
        } else {
            ++i;
        }
    }
    return folder_length;
}
