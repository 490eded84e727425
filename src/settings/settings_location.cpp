#include "settings/settings_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/folder.h"
#include "common/paths.h"

namespace pricelet {

namespace {

// A folder the user owns, may write, and nobody else may write: no other user
// can plant a file or a link where the settings are read and written.
bool OnlyTheUserMayChange(const std::string& folder) {
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & S_IWUSR) != 0 &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) == 0 && ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace

std::string SettingsFilePath(const std::string& executableFolder) {
    constexpr const char* kFileName = "Pricelet.ini";
    const std::string besideExecutable = AddTrailingBackslash(executableFolder);
    if (OnlyTheUserMayChange(besideExecutable.empty() ? "." : besideExecutable)) {
        return besideExecutable + kFileName;
    }
    const std::string configFolder = SpecialFolderPath(SpecialFolder::kConfig);
    if (configFolder.empty()) {
        // No safe place: the settings are read as defaults and not written.
        return {};
    }
    const std::string folder = AddTrailingBackslash(configFolder) + "Pricelet" + kPathSeparator;
    EnsureFolder(folder);
    return folder + kFileName;
}

}  // namespace pricelet
