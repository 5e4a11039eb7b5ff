#include "core/support/Error.h"

#include <cstring>

namespace kestrelane {

std::string describeErrno(int errorNumber) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    return text;
}

} // namespace kestrelane
