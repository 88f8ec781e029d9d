/*
 * Parses a whole text as one signed 32-bit number. The public functions skip blanks, look for a
 * hexadecimal prefix and pass the rest to one of two digit loops; each loop stores its result only
 * after the last character has been accepted.
 */
#include "plugin_core.h"

#include <cstring>

namespace {

int HexDigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the hexadecimal prefix at p, or 0 when there is none.
size_t HexPrefixLength(const char* p, size_t length) {
    if (length >= 1 && (p[0] == '$' || p[0] == 'x' || p[0] == 'X')) return 1;
    if (length >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return 2;
    return 0;
}

// The 32 bits are taken as they are, so "$FFFFFFFF" gives -1 and "$10" gives 16. A prefix with
// nothing after it is refused by the length check.
bool ParseHex(const char* p, size_t length, int32_t* value) {
    if (length == 0) return false;
    uint64_t accumulated = 0;
    for (size_t i = 0; i < length; ++i) {
        int digit = HexDigitValue(static_cast<unsigned char>(p[i]));
        if (digit < 0) return false;
        accumulated = accumulated * 16 + static_cast<uint64_t>(digit);
        // Testing after each digit keeps the 64-bit sum from wrapping, however long the text is.
        if (accumulated > 0xFFFFFFFFu) return false;
    }
    *value = static_cast<int32_t>(static_cast<uint32_t>(accumulated));
    return true;
}

bool ParseDecimal(const char* p, size_t length, int32_t* value) {
    bool negative = false;
    if (length > 0 && (p[0] == '-' || p[0] == '+')) {
        negative = p[0] == '-';
        ++p;
        --length;
    }
    if (length == 0) return false;
    // The magnitude may reach 2147483648 for a negative value.
    const uint64_t limit = negative ? 2147483648u : 2147483647u;
    uint64_t magnitude = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) return false;
    }
    // Negated in 64 bits, because the magnitude 2147483648 does not fit a positive int32_t.
    int64_t signed_value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    *value = static_cast<int32_t>(signed_value);
    return true;
}

}  // namespace

bool ParseInteger(const char* text, size_t length, int32_t* value) {
    size_t start = 0;
    while (start < length && text[start] == ' ') ++start;
    const char* p = text + start;
    size_t rest = length - start;
    size_t prefix = HexPrefixLength(p, rest);
    // "0" alone, or "0" followed by decimal digits, is decimal; "0x" begins hex.
    if (prefix > 0) return ParseHex(p + prefix, rest - prefix, value);
    // A sign is known only to the decimal loop, so "-0x10" arrives here and fails at the "x".
    return ParseDecimal(p, rest, value);
}

bool ParseInteger(const char* text, int32_t* value) {
    if (text == nullptr) return false;
    return ParseInteger(text, std::strlen(text), value);
}
