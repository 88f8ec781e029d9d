// ParseInteger against a slow reference that follows the number forms one by
// one and works out the value with 128-bit integers.
#include "plugin/plugin_core.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool AllOf(const std::string& s, bool (*test)(char)) {
    for (char c : s) {
        if (!test(c)) return false;
    }
    return true;
}

std::string WithoutLeadingZeros(const std::string& digits) {
    size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string() : digits.substr(first);
}

// Tries the decimal form first and the prefixed forms only when that one does not match, so "0x10"
// drops out of the first block at its 'x' and is read as 16. Only blanks at the start are skipped;
// a blank after the number makes it fail, as does a sign before a prefix.
std::optional<int32_t> ReferenceParse(const std::string& text) {
    size_t start = text.find_first_not_of(' ');
    std::string s = start == std::string::npos ? std::string() : text.substr(start);

    // Decimal: an optional sign, then one or more digits up to the end.
    {
        bool negative = false;
        std::string digits = s;
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
            negative = digits[0] == '-';
            digits.erase(0, 1);
        }
        if (!digits.empty() && AllOf(digits, IsDecimalDigit)) {
            std::string significant = WithoutLeadingZeros(digits);
            // The cut on length also keeps the loop below from overflowing, however many digits
            // the input has.
            if (significant.size() > 10) return std::nullopt;  // beyond 9999999999
            __int128 magnitude = 0;
            for (char c : significant) magnitude = magnitude * 10 + (c - '0');
            __int128 value = negative ? -magnitude : magnitude;
            // A decimal out of range ends here as a failure: -2147483648 passes, 2147483648 does
            // not.
            if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
            return static_cast<int32_t>(value);
        }
    }

    // Hexadecimal: a prefix, then one or more hex digits up to the end.
    for (const char* prefix : {"0x", "0X", "$", "x", "X"}) {
        size_t prefix_length = std::strlen(prefix);
        if (s.compare(0, prefix_length, prefix) != 0) continue;
        std::string digits = s.substr(prefix_length);
        if (digits.empty() || !AllOf(digits, IsHexDigit)) return std::nullopt;
        std::string significant = WithoutLeadingZeros(digits);
        // Eight digits fill the 32 bits, which are then taken as two's complement: "$FFFFFFFF"
        // gives -1. Leading zeros do not count.
        if (significant.size() > 8) return std::nullopt;
        uint32_t bits = significant.empty() ? 0 : static_cast<uint32_t>(std::strtoul(significant.c_str(), nullptr, 16));
        return static_cast<int32_t>(bits);
    }
    return std::nullopt;
}

// Put in the result before each call, to show that a failed parse leaves it alone.
constexpr int32_t kUntouched = 0x5A5A5A5A;

void Check(bool ok, int32_t value, const std::optional<int32_t>& expected) {
    if (ok != expected.has_value()) std::abort();
    if (value != expected.value_or(kUntouched)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    std::string bytes(text, size);

    int32_t value = kUntouched;
    // Here a zero byte is an ordinary character: "12" followed by one fails, while the terminated
    // form below reads 12.
    bool ok = ParseInteger(text, size, &value);
    Check(ok, value, ReferenceParse(bytes));

    // The zero-terminated form reads up to the first zero.
    std::string terminated = bytes.substr(0, bytes.find('\0'));
    // Set again, since the first call may have stored a number.
    value = kUntouched;
    ok = ParseInteger(terminated.c_str(), &value);
    Check(ok, value, ReferenceParse(terminated));
    return 0;
}
