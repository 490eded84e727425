// Which running instances a new start closes: the newest start wins over every
// running copy of the same program file, wherever that file lies, whose window
// carries the program's name in its title.
#pragma once

#include <string>

namespace pricelet {

// The text searched in the other instances' window titles (case-sensitive).
inline constexpr const char* kInstanceTitleMark = "Pricelet";

// True when a window titled `title` is one that a later start closes: the title
// contains the mark.
bool TitleMarksInstance(const std::string& title);

// True when the instance running `peerExecutable` is a copy of this program,
// running from `ownExecutable`: both files' names, lower-cased, are equal, a
// file replaced while it runs counting by the name it had. An unknown executable
// (empty path) is nobody's copy.
bool SameProgramFile(const std::string& peerExecutable, const std::string& ownExecutable);

}  // namespace pricelet
