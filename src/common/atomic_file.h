// Replacing a file so that a crash or kill at any moment leaves either the old
// or the new content, never a mixture.
#pragma once

#include <sys/types.h>
#include <string>
#include <string_view>

namespace pricelet {

// Writes `content` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`. A new file gets `mode`; an existing
// file keeps its permission bits. False, with `path` untouched, on any failure.
bool ReplaceFileAtomically(const std::string& path, std::string_view content, mode_t mode = 0644);

}  // namespace pricelet
