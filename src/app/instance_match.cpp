#include "app/instance_match.h"

#include "common/paths.h"
#include "common/text.h"

namespace pricelet {

bool TitleMarksInstance(const std::string& title) {
    return title.find(kInstanceTitleMark) != std::string::npos;
}

bool SameProgramFile(const std::string& peerExecutable, const std::string& ownExecutable) {
    if (peerExecutable.empty()) {
        return false;
    }
    // The folder does not count: the installed copy closes the one it was copied
    // from, and the other way about. A file replaced while it runs (an upgrade)
    // still is the program it was.
    return ToLowerAscii(FileNameOf(WithoutReplacedMark(peerExecutable))) ==
           ToLowerAscii(FileNameOf(WithoutReplacedMark(ownExecutable)));
}

}  // namespace pricelet
