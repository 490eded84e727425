#include "settings/settings_location.h"

#include <unistd.h>

#include "common/paths.h"
#include "desktop/startup_registration.h"

namespace pricelet {

std::string SettingsFilePath(const std::string& executableFolder) {
    constexpr const char* kFileName = "Pricelet.ini";
    const std::string besideExecutable = AddTrailingBackslash(executableFolder);
    if (::access(besideExecutable.empty() ? "." : besideExecutable.c_str(), W_OK) == 0) {
        return besideExecutable + kFileName;
    }
    const std::string configFolder = SpecialFolderPath(SpecialFolder::kConfig);
    if (configFolder.empty()) {
        return besideExecutable + kFileName;
    }
    const std::string folder = AddTrailingBackslash(configFolder) + "Pricelet" + kPathSeparator;
    EnsureFolder(folder);
    return folder + kFileName;
}

}  // namespace pricelet
