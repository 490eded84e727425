// Which running instances a new start closes: the newest start wins over every
// running copy of the same program file, wherever that file lies.
#pragma once

#include <string>

namespace pricelet {

// The text searched in the other instances' window titles (case-sensitive).
inline constexpr const char* kInstanceTitleMark = "Pricelet";

// True when the instance whose window is titled `title` and whose executable is
// `peerExecutable` is to be closed by this program, running from
// `ownExecutable`: the title contains the mark, and both executables' file names,
// lower-cased, are equal. An unknown executable (empty path) is left alone.
bool IsInstanceToClose(const std::string& title, const std::string& peerExecutable,
                       const std::string& ownExecutable);

}  // namespace pricelet
