// Whether a program file may be started: only one that nobody but root and
// the user can have put there. Otherwise another user who may write the file,
// or any folder above it, chooses what the program runs (as root, when root
// runs the program).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace pricelet {

// What lstat tells of one path.
struct FileFacts {
    unsigned uid = 0;
    unsigned mode = 0;  // st_mode: type and permission bits
};
using FileFactsOf = std::function<std::optional<FileFacts>(const std::string& path)>;

// `path`, absolute and free of links: a regular executable file that it and
// every folder above it belong to root or `uid`, and that no one else may
// write. A folder others may write is taken only with its sticky bit (as
// /tmp has it): there nobody may rename or remove an entry of another's.
bool MayRunProgram(const std::string& path, unsigned uid, const FileFactsOf& factsOf);

// The file to start for `path` as the system finds it (links followed), when
// MayRunProgram allows it; nothing otherwise.
std::optional<std::string> TrustedProgramFile(const std::string& path, unsigned uid);

}  // namespace pricelet
