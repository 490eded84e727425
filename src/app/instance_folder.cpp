#include "app/instance_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pricelet {

namespace {

// A folder (not a link) of this user that nobody else may write: what lies in
// it stays as this user left it.
bool OwnFolderOthersCannotChange(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// `root` made private with the instances' folder inside it; empty when either
// is not ours alone.
std::string PrivateFolderIn(const std::string& root, const std::string& name) {
    if (!EnsurePrivateFolder(root)) {
        return {};
    }
    const std::string folder = root + "/" + name;
    return EnsurePrivateFolder(folder) ? folder : std::string();
}

}  // namespace

bool EnsurePrivateFolder(const std::string& path) {
    if (path.empty() || (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)) {
        return false;
    }
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

std::string ChooseInstanceFolder(const InstanceFolderPlaces& places) {
    // Each place is passed over, not given up on, when it is not private: in the
    // shared temporary folder another user may have made our folder first.
    if (!places.runtime.empty()) {
        if (std::string folder = PrivateFolderIn(places.runtime, "pricelet"); !folder.empty()) {
            return folder;
        }
    }
    if (!places.temporary.empty()) {
        const std::string own = places.temporary + "/pricelet-" + std::to_string(::getuid());
        if (std::string folder = PrivateFolderIn(own, "pricelet"); !folder.empty()) {
            return folder;
        }
    }
    if (places.home.empty() || !OwnFolderOthersCannotChange(places.home)) {
        return {};
    }
    // The cache folder is the user's own; it need not be private itself.
    const std::string cache = places.home + "/.cache";
    if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    if (!OwnFolderOthersCannotChange(cache)) {
        return {};
    }
    return PrivateFolderIn(cache + "/pricelet-instances", "pricelet");
}

}  // namespace pricelet
