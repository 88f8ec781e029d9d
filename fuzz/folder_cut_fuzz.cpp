// FolderPartLength against a reference that first takes the text, then cuts
// it into characters, then looks for the last separator character.
//
// Input: one control byte, then the path bytes. The control byte picks the
// code page (none, Shift-JIS-like, or one where every byte above 127 leads)
// and whether the length cuts the path short.
#include "bb_sdk/bb_sdk_core.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

bool IsShiftJisLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool IsHighLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

size_t ReferenceFolderLength(const std::string& buffer, size_t length, LeadBytePredicate is_lead_byte) {
    std::string text = buffer.substr(0, length);
    text = text.substr(0, text.find('\0'));

    struct Character {
        size_t start;
        size_t size;
    };
    std::vector<Character> characters;
    for (size_t i = 0; i < text.size();) {
        bool pair = is_lead_byte != nullptr && is_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
        characters.push_back({i, pair ? 2u : 1u});
        i += pair ? 2 : 1;
    }
    for (size_t k = characters.size(); k-- > 0;) {
        const Character& c = characters[k];
        if (c.size == 1 && (text[c.start] == '\\' || text[c.start] == ':')) return c.start + 1;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t control = data[0];
    std::string path(reinterpret_cast<const char*>(data + 1), size - 1);

    LeadBytePredicate predicates[] = {nullptr, IsShiftJisLeadByte, IsHighLeadByte};
    LeadBytePredicate is_lead_byte = predicates[(control & 3) % 3];
    size_t length = path.size();
    if (control & 4) length = (control >> 3) % (path.size() + 1);

    // An exact-size copy of the bytes the function may read.
    std::unique_ptr<char[]> buffer(new char[length]);
    std::memcpy(buffer.get(), path.data(), length);

    size_t got = FolderPartLength(buffer.get(), length, is_lead_byte);
    if (got != ReferenceFolderLength(path, length, is_lead_byte)) std::abort();

    // Without a code page it is plainly the last backslash or colon.
    if (is_lead_byte == nullptr) {
        std::string text = path.substr(0, length);
        text = text.substr(0, text.find('\0'));
        size_t last = text.find_last_of("\\:");
        if (got != (last == std::string::npos ? 0 : last + 1)) std::abort();
    }
    return 0;
}
