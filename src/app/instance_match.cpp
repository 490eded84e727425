#include "app/instance_match.h"

#include "common/paths.h"
#include "common/text.h"

namespace pricelet {

bool IsInstanceToClose(const std::string& title, const std::string& peerExecutable,
                       const std::string& ownExecutable) {
    if (title.find(kInstanceTitleMark) == std::string::npos || peerExecutable.empty()) {
        return false;
    }
    // The folder does not count: the installed copy closes the one it was copied
    // from, and the other way about.
    return ToLowerAscii(FileNameOf(peerExecutable)) == ToLowerAscii(FileNameOf(ownExecutable));
}

}  // namespace pricelet
