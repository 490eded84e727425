#include "market/capped_body.h"

namespace pricelet {

// Returning anything but `size * count` makes libcurl abort the transfer.
std::size_t AppendCappedBody(char* data, std::size_t size, std::size_t count, void* userData) {
    auto* body = static_cast<CappedBody*>(userData);
    const std::size_t length = size * count;
    if (length > body->maxBytes - body->bytes.size()) {
        body->tooLarge = true;
        return 0;
    }
    // Nothing may be thrown through libcurl: inside a failure guard a failed
    // allocation throws the guard's value, not std::bad_alloc.
    try {
        body->bytes.append(data, length);
    } catch (...) {
        return 0;
    }
    return length;
}

}  // namespace pricelet
