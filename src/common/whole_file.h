// Whole-file reads and crash-safe whole-file replacement.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace pricelet {

enum class FileRead { kRead, kMissing, kFailed };
enum class Links { kFollow, kRefuse };

// The file's bytes. kMissing when there is no file at `path`; kFailed when it
// exists but cannot be read, so that a caller never mistakes it for empty, and,
// with Links::kRefuse, when `path` is a symbolic link.
FileRead ReadWholeFile(const std::string& path, std::string& contents,
                       Links links = Links::kFollow);

// Replaces the file at `path` by `contents`: a temporary file in the same folder
// is written, flushed to disk and renamed over the old one, so a crash or a kill
// at any moment leaves either the old file or the new one, never a mixture.
// The replaced file keeps its permissions; a file the user made read-only is
// refused. A symbolic link stays, and its target is replaced.
bool ReplaceWholeFile(const std::string& path, std::string_view contents);

// Deletes the temporary files that replacements of `path` left behind when they
// were cut short (a kill between writing and renaming), and answers how many.
// Only those older than `minimumAge`: a younger one may be another process's
// replacement in progress.
int RemoveAbandonedReplacements(const std::string& path, std::chrono::seconds minimumAge);

}  // namespace pricelet
