#include "prices/state_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

namespace pricelet::feed {
namespace {

std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

bool TrustedOwner(uid_t owner) {
    return owner == 0 || owner == geteuid();
}

// Whether `folder`, as it stands, is one no one but the feed's user or root
// may change. The state folder itself must not take others' files at all; a
// folder above it may, when its sticky bit keeps them from renaming ours
// (as in /tmp).
bool Trustworthy(const std::string& folder, const struct stat& status, bool holdsTheState,
                 std::string& error) {
    if (!TrustedOwner(status.st_uid)) {
        error = folder + " belongs to user " + std::to_string(status.st_uid) +
                ", neither to the feed's user nor to root";
        return false;
    }
    const bool othersMayWrite = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (othersMayWrite && (holdsTheState || (status.st_mode & S_ISVTX) == 0)) {
        error = "others may write " + folder + " (mode " + ModeText(status.st_mode) +
                "): the feed keeps its state only where no one else can change it";
        return false;
    }
    return true;
}

// Every folder above `path` (not `path` itself), from its parent up to "/".
bool FoldersAboveAreTrustworthy(const std::filesystem::path& path, std::string& error) {
    for (std::filesystem::path folder = path.parent_path();; folder = folder.parent_path()) {
        struct stat status {};
        if (stat(folder.c_str(), &status) != 0) {
            error = "cannot look at " + folder.string() + ": " + std::strerror(errno);
            return false;
        }
        if (!Trustworthy(folder.string(), status, false, error)) {
            return false;
        }
        if (folder == folder.root_path() || folder.parent_path() == folder) {
            return true;
        }
    }
}

bool WriteWhole(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

const char* KindOf(mode_t mode) {
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
    if (S_ISFIFO(mode)) {
        return "a pipe";
    }
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISREG(mode)) {
        return "a file";
    }
    return "a device or socket";
}

}  // namespace

std::optional<StateFolder> StateFolder::Open(const std::string& path, std::string& error) {
    // A pipe in place of the folder would block even an open for reading.
    const int descriptor =
        path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        error = "'" + path + "' is no existing folder";
        return std::nullopt;
    }
    StateFolder folder(descriptor, path);
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        error = "cannot look at " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!Trustworthy(path, status, true, error)) {
        return std::nullopt;
    }
    // Both the folders above the name given (where a link to the folder may
    // sit) and those above the folder it names.
    std::error_code failed;
    const std::filesystem::path given = std::filesystem::absolute(path, failed);
    const std::filesystem::path real = std::filesystem::canonical(path, failed);
    if (failed) {
        error = "cannot resolve " + path + ": " + failed.message();
        return std::nullopt;
    }
    if (!FoldersAboveAreTrustworthy(given.lexically_normal(), error) ||
        !FoldersAboveAreTrustworthy(real, error)) {
        return std::nullopt;
    }
    return folder;
}

StateFolder::StateFolder(StateFolder&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1)), path(std::move(other.path)) {}

StateFolder& StateFolder::operator=(StateFolder&& other) noexcept {
    if (this != &other) {
        if (descriptor >= 0) {
            close(descriptor);
        }
        descriptor = std::exchange(other.descriptor, -1);
        path = std::move(other.path);
    }
    return *this;
}

StateFolder::~StateFolder() {
    if (descriptor >= 0) {
        close(descriptor);
    }
}

StateRead StateFolder::Read(std::string_view name, std::size_t largest) const {
    const std::string file(name);
    const std::string shown = path + "/" + file;
    StateRead result;
    const int fd =
        openat(descriptor, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return result;
        }
        result.kind = StateRead::Kind::kRefused;
        result.error = shown + (errno == ELOOP ? std::string(" is a symbolic link, not followed")
                                               : ": " + std::string(std::strerror(errno)));
        return result;
    }
    struct stat status {};
    result.kind = StateRead::Kind::kRefused;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        result.error = shown + " is " + KindOf(status.st_mode) + ", not a file of the feed's";
    } else if (static_cast<std::size_t>(status.st_size) > largest) {
        result.error = shown + " is larger than any the feed writes";
    } else {
        result.kind = StateRead::Kind::kRead;
        char buffer[65536];
        for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0 || result.text.size() + static_cast<std::size_t>(got) > largest) {
                result.kind = StateRead::Kind::kRefused;
                result.error = shown + (got < 0 ? ": " + std::string(std::strerror(errno))
                                                : " grew while it was read");
                result.text.clear();
                break;
            }
            result.text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(fd);
    return result;
}

bool StateFolder::Replace(std::string_view name, std::string_view text, std::string& notice,
                          std::string& error) const {
    const std::string file(name);
    const std::string partial = file + ".partial";
    constexpr int kCreate =
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(descriptor, partial.c_str(), kCreate, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Only the feed's user and root write here: what stands there is a
        // replacement cut short, or something put there by hand. Either way
        // it goes; a link or a pipe is named in the log.
        struct stat status {};
        if (fstatat(descriptor, partial.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISREG(status.st_mode)) {
            notice =
                "removed " + std::string(KindOf(status.st_mode)) + " at " + path + "/" + partial;
        }
        if (unlinkat(descriptor, partial.c_str(), 0) == 0) {
            fd = openat(descriptor, partial.c_str(), kCreate, 0600);
        }
    }
    if (fd < 0) {
        error = "cannot make " + path + "/" + partial + ": " + std::strerror(errno);
        return false;
    }
    const bool written = WriteWhole(fd, text) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        error = "cannot write " + path + "/" + partial + ": " + std::strerror(errno);
        unlinkat(descriptor, partial.c_str(), 0);
        return false;
    }
    // The rename replaces whatever entry has the name, a link or a pipe
    // included, without following it.
    if (renameat(descriptor, partial.c_str(), descriptor, file.c_str()) != 0) {
        error = "cannot replace " + path + "/" + file + ": " + std::strerror(errno);
        unlinkat(descriptor, partial.c_str(), 0);
        return false;
    }
    fsync(descriptor);
    return true;
}

}  // namespace pricelet::feed
