/*
 * Reads a whole file through one descriptor in 8 KiB chunks, and replaces a file by writing a
 * hidden temporary sibling made by mkostemp, syncing it, renaming it over the target and syncing
 * the folder. Replacement and cleanup both resolve a symbolic link to its target first and build
 * the same "." + name + "." + six-character name from it, so RemoveAbandonedReplacements matches
 * the names ReplaceWholeFile creates. A scope-bound descriptor closes each descriptor on every
 * return path; where close's result matters, it is closed explicitly first.
 */
#include "common/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/paths.h"

namespace pricelet {
namespace {

// Owns one descriptor, negative meaning none; copying is deleted so each descriptor is closed at
// most once.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor() {
        if (fd >= 0) {
            close(fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd; }
    // Closes now, reporting what close says (a late write error shows up here).
    bool Close() {
        const int closing = fd;
        // The field is set to -1 before closing so the destructor never closes the number again,
        // even when close fails.
        fd = -1;
        return close(closing) == 0;
    }

  private:
    int fd;
};

// write may take fewer bytes than asked, so the view is advanced by what was written and the rest
// is written again; an interrupted call is retried, and any other error returns false with part of
// the bytes already written.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The permissions a newly created file gets from this process: 0666 less the
// umask, read without changing it.
mode_t NewFileMode() {
    // 022 stands when /proc/self/status cannot be read or has no Umask line.
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            // The value after the six characters of "Umask:" is octal, and strtoul skips the
            // whitespace before it: "Umask:\t0027" gives 027, so the mode is 0666 & ~027 = 0640.
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
            break;
        }
    }
    return 0666 & ~mask;
}

// The file a replacement writes: a symbolic link's target, so the link stays.
// Empty when the link cannot be followed.
std::string ReplacementTarget(const std::string& path) {
    std::error_code error;
    // On error (a missing path, say) is_symlink answers false, and the path is used as it is.
    if (!std::filesystem::is_symlink(path, error)) {
        return path;
    }
    // weakly_canonical resolves every link along the path, so a chain of links ends at its last
    // file; any error gives the empty string, which callers take as failure.
    std::string target = std::filesystem::weakly_canonical(path, error).string();
    return error ? std::string() : target;
}

std::string FolderOrCurrent(const std::string& target) {
    std::string folder = FolderOf(target);
    // A bare file name has no folder: "prices.json" gives the temporary "./.prices.json.XXXXXX".
    return folder.empty() ? "./" : folder;
}

// The name mkostemp gives a replacement's temporary file, without the suffix.
std::string TemporaryPrefix(const std::string& target) {
    // "/home/u/prices.json" gives ".prices.json.", to which six characters are added.
    return "." + FileNameOf(target) + ".";
}
constexpr std::size_t kTemporarySuffixLength = 6;  // "XXXXXX"

}  // namespace

FileRead ReadWholeFile(const std::string& path, std::string& contents, Links links) {
    // O_NOFOLLOW makes open fail when the last component is a link; that error is not ENOENT, so
    // it is reported as kFailed.
    const int noFollow = links == Links::kRefuse ? O_NOFOLLOW : 0;
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | noFollow));
    if (file.Get() < 0) {
        return errno == ENOENT ? FileRead::kMissing : FileRead::kFailed;
    }
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t got = read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return FileRead::kFailed;
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    // contents changes only on success; a failed read leaves the caller's string as it was.
    contents = std::move(bytes);
    return FileRead::kRead;
}

bool ReplaceWholeFile(const std::string& path, std::string_view contents) {
    if (path.empty()) {
        return false;
    }
    const std::string target = ReplacementTarget(path);
    if (target.empty()) {
        return false;
    }
    // The mode for a new file; an existing file's own bits replace it below.
    mode_t mode = NewFileMode();
    struct stat existing {};
    if (stat(target.c_str(), &existing) == 0) {
        // Renaming over a file would succeed even where writing to it is refused.
        if (!S_ISREG(existing.st_mode) || (existing.st_mode & 0222) == 0 ||
            access(target.c_str(), W_OK) != 0) {
            return false;
        }
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
        mode = existing.st_mode & 07777;
    } else if (errno != ENOENT) {
        return false;
    }

    const std::string folder = FolderOrCurrent(target);
    std::string temporary =
        folder + TemporaryPrefix(target) + std::string(kTemporarySuffixLength, 'X');
    // mkostemp rewrites the X's inside `temporary`, so afterwards the string names the created
    // file, which the rename and unlink rely on.
    FileDescriptor file(mkostemp(temporary.data(), O_CLOEXEC));
    if (file.Get() < 0) {
        return false;
    }
    // fchmod comes first because mkostemp creates the file for its owner only; fsync before the
    // rename means a crash cannot leave the new name pointing at unwritten data; the close result
    // is checked because a write error can first appear there. The chain stops at the first
    // failure.
    const bool written = fchmod(file.Get(), mode) == 0 && WriteAll(file.Get(), contents) &&
                         fsync(file.Get()) == 0 && file.Close();
    if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        // On any failure the temporary is removed and the target is left untouched.
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder's entry.
    const FileDescriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Get() >= 0) {
        // A failed folder sync is ignored: the rename has already taken effect.
        fsync(directory.Get());
    }
    return true;
}

// Answers 0 for an empty path or a link that cannot be resolved.
int RemoveAbandonedReplacements(const std::string& path, std::chrono::seconds minimumAge) {
    if (path.empty()) {
        return 0;
    }
    const std::string target = ReplacementTarget(path);
    if (target.empty()) {
        return 0;
    }
    const std::string prefix = TemporaryPrefix(target);
    const auto isSuffixCharacter = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c));
    };
    const auto now = std::filesystem::file_time_type::clock::now();
    int removed = 0;
    std::error_code error;
    std::filesystem::directory_iterator entries(FolderOrCurrent(target), error);
    // Failing to open the folder or to advance ends the loop, returning the count so far.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::directory_entry& entry = *entries;
        const std::string name = entry.path().filename().string();
        // Only the prefix followed by exactly six ASCII letters or digits matches, the shape
        // mkostemp fills in; the target itself and other files are skipped.
        if (name.size() != prefix.size() + kTemporarySuffixLength || name.rfind(prefix, 0) != 0 ||
            !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                         isSuffixCharacter)) {
            continue;
        }
        std::error_code entryError;
        const bool regular = entry.is_regular_file(entryError);
        // Both queries share entryError, so a failure in either skips the entry.
        const auto modified = entry.last_write_time(entryError);
        if (!regular || entryError || now - modified < minimumAge) {
            continue;
        }
        // A file already gone or not removable is not counted.
        if (std::filesystem::remove(entry.path(), entryError)) {
            ++removed;
        }
    }
    return removed;
}

}  // namespace pricelet
