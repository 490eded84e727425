// Making sure a folder is there before a file is written into it.
#pragma once

#include <string>

namespace pricelet {

// Creates `path` and every missing folder above it; true when it then is a
// folder. The empty path is true. A relative path is placed only below a folder
// that exists already: its first name is never made, so a bare name that is not
// an existing folder is false. New folders may be written by their owner only.
bool EnsureFolder(const std::string& path);

}  // namespace pricelet
