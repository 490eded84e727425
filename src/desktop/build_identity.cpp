/*
 * Exposes this build's identity string and searches a file for it by streaming it through a buffer
 * of one mebibyte plus the identity's length less one, carrying the end of each read into the
 * next, so memory stays fixed whatever the file's size.
 */
#include "desktop/build_identity.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "pricelet/build_identity.h"

namespace pricelet {

std::string_view BuildIdentity() {
    return build::kBuildIdentity;
}

bool CarriesBuildIdentity(const std::string& path, std::string_view identity) {
    // An empty identity is refused before identity.size() - 1 could wrap around.
    if (identity.empty()) {
        return false;
    }
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    constexpr std::size_t kPiece = 1 << 20;
    // Each piece is searched with the end of the one before it, so an
    // identity split between two reads is found as well.
    std::vector<char> window(identity.size() - 1 + kPiece);
    std::size_t kept = 0;
    bool found = false;
    while (!found) {
        const ssize_t got = ::read(file, window.data() + kept, kPiece);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read error other than an interruption ends the search like end of file, answering what
        // was found so far.
        if (got <= 0) {
            break;
        }
        const std::size_t filled = kept + static_cast<std::size_t>(got);
        found = std::search(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(filled),
                            identity.begin(),
                            identity.end()) != window.begin() + static_cast<std::ptrdiff_t>(filled);
        // Keeping size - 1 bytes is enough: a 12-byte identity that straddles two reads has at
        // most 11 bytes in the earlier one, and a complete match there was already found.
        kept = std::min(filled, identity.size() - 1);
        std::copy(window.begin() + static_cast<std::ptrdiff_t>(filled - kept),
                  window.begin() + static_cast<std::ptrdiff_t>(filled), window.begin());
    }
    ::close(file);
    return found;
}

}  // namespace pricelet
