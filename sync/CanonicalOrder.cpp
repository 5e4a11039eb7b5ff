#include "sync/CanonicalOrder.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <string>

namespace kestrelane {

namespace {

bool isAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::strong_ordering compareBytes(std::string_view a, std::string_view b) {
    const int result = a.compare(b);
    return result < 0 ? std::strong_ordering::less
                      : (result > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

// The NFC form as UTF-8; none when ICU cannot normalise it.
bool normalized(std::string_view text, std::string& out) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return false;
    }
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString result = nfc->normalize(source, status);
    if (U_FAILURE(status)) {
        return false;
    }
    out.clear();
    result.toUTF8String(out);
    return true;
}

} // namespace

std::strong_ordering compareCanonically(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b)) {
        return compareBytes(a, b);
    }
    // UTF-8 byte order is scalar-value order, so comparing the composed forms
    // byte by byte compares them by scalar value.
    std::string left;
    std::string right;
    if (a.size() > INT32_MAX || b.size() > INT32_MAX || !normalized(a, left) ||
        !normalized(b, right)) {
        return compareBytes(a, b);
    }
    return compareBytes(left, right);
}

} // namespace kestrelane
