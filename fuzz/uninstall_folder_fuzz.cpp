// FolderFromUninstallString against a reference written step by step.
//
// Input: one control byte, then the value's bytes. When the control byte's
// top bit is clear, it also cuts the length short.
#include "WinAmpControl/WinAmpControl_core.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::string ReferenceFolder(const std::string& value, size_t length) {
    std::string text;
    for (size_t i = 0; i < length && value[i] != '\0'; ++i) text += value[i];
    std::string upper;
    for (char c : text) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    if (!upper.empty() && upper.front() == '"') upper = upper.substr(1);
    for (size_t i = upper.size(); i > 0; --i) {
        if (upper[i - 1] == '\\') return upper.substr(0, i);
    }
    return std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t control = data[0];
    std::string value(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t length = value.size();
    if ((control & 0x80) == 0) length = control % (value.size() + 1);

    std::unique_ptr<char[]> buffer(new char[length]);
    std::memcpy(buffer.get(), value.data(), length);

    std::unique_ptr<char[]> folder(new char[length + 1]);
    size_t folder_length = FolderFromUninstallString(buffer.get(), length, folder.get());
    if (folder[folder_length] != '\0') std::abort();
    std::string got(folder.get(), folder_length);
    if (got != ReferenceFolder(value, length)) std::abort();
    if (!got.empty() && got.back() != '\\') std::abort();
    return 0;
}
