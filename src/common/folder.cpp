#include "common/folder.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace pricelet {

namespace fs = std::filesystem;

bool EnsureFolder(const std::string& path) {
    std::error_code error;
    if (path.empty() || fs::is_directory(path, error)) {
        return true;
    }
    const auto firstSeparator = path.find_first_of("/\\");
    if (firstSeparator == std::string::npos) {
        return false;
    }
    const std::string firstName = path.substr(0, firstSeparator);
    if (!firstName.empty() && !fs::is_directory(firstName, error)) {
        return false;
    }
    std::vector<fs::path> missing;
    for (fs::path level = path; !level.empty() && !fs::exists(level, error);
         level = level.parent_path()) {
        missing.push_back(level);
    }
    fs::create_directories(path, error);
    // create_directories grants what the umask allows; group and others never
    // get to change what the program keeps in its folders.
    for (const auto& level : missing) {
        fs::permissions(level, fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, error);
    }
    return fs::is_directory(path, error);
}

}  // namespace pricelet
