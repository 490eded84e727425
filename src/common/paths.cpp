/*
 * Splits path texts on either separator and finds the executable's path and the XDG base folders.
 * SplitText does the pure split, and SplitPath, FolderOf, FileNameOf and BaseNameOf build on it.
 * For these, the empty path means the executable, which is read from /proc/self/exe with the
 * kernel's replaced mark removed. SpecialFolderPath takes a base folder from the environment or
 * from the home folder, and creates it.
 */
#include "common/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace pricelet {
namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The C runtime's splitter on a given text; the empty text stays empty here.
PathParts SplitText(std::string_view path) {
    PathParts parts;
    // Any text whose second character is ':' gives its first two characters as the drive;
    // "C:\a\b.txt" gives drive "C:", folder "\a\", name "b" and extension ".txt".
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = std::string(path.substr(0, 2));
        path.remove_prefix(2);
    }
    std::size_t lastSeparator = std::string_view::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (IsSeparator(path[i])) {
            lastSeparator = i;
        }
    }
    if (lastSeparator != std::string_view::npos) {
        parts.folder = std::string(path.substr(0, lastSeparator + 1));
        path.remove_prefix(lastSeparator + 1);
    }
    // The last dot after the last separator starts the extension, so "archive.tar.gz" gives name
    // "archive.tar" and extension ".gz"; ".bashrc" gives an empty name and the whole text as the
    // extension.
    const std::size_t dot = path.rfind('.');
    if (dot != std::string_view::npos) {
        parts.extension = std::string(path.substr(dot));
        path = path.substr(0, dot);
    }
    parts.name = std::string(path);
    return parts;
}

std::string ExecutablePath() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    // A link that cannot be read gives the empty text.
    return error ? std::string() : WithoutReplacedMark(path.string());
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    // Only an absolute HOME is used; otherwise the password database is asked, and the empty text
    // means no home folder is known.
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    const passwd* entry = getpwuid(getuid());
    if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
        return entry->pw_dir;
    }
    return {};
}

// An XDG base folder: the variable when it holds an absolute path (relative ones
// are invalid by the XDG rules), otherwise the default below the home folder.
std::string XdgFolder(const char* variable, const char* homeRelativeDefault) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') {
        return value;
    }
    const std::string home = HomeFolder();
    if (home.empty()) {
        return {};
    }
    return AddTrailingBackslash(home) + homeRelativeDefault;
}

}  // namespace

std::string WithoutReplacedMark(std::string_view path) {
    constexpr std::string_view kMark = " (deleted)";
    if (path.size() > kMark.size() && path.ends_with(kMark)) {
        path.remove_suffix(kMark.size());
    }
    return std::string(path);
}

PathParts SplitPath(std::string_view path) {
    if (path.empty()) {
        return SplitText(ExecutablePath());
    }
    return SplitText(path);
}

std::string ModulePath() {
    const PathParts parts = SplitText(ExecutablePath());
    return parts.drive + parts.folder + parts.name + parts.extension;
}

std::string FolderOf(std::string_view path) {
    if (path.empty()) {
        const PathParts parts = SplitPath(path);
        return parts.drive + parts.folder;
    }
    // The root stays the root rather than becoming the empty path, which would
    // stand for the executable.
    const std::string trimmed = path.size() > 1 ? RemoveTrailingBackslash(path) : std::string(path);
    const PathParts parts = SplitText(trimmed);
    return parts.drive + parts.folder;
}

std::string FileNameOf(std::string_view path) {
    const PathParts parts = SplitPath(path);
    return parts.name + parts.extension;
}

std::string BaseNameOf(std::string_view path) {
    return SplitPath(path).name;
}

std::string AddTrailingBackslash(std::string_view text) {
    std::string result(text);
    // Both separators count, so "a\" comes back unchanged.
    if (!result.empty() && !IsSeparator(result.back())) {
        result.push_back(kPathSeparator);
    }
    return result;
}

std::string RemoveTrailingBackslash(std::string_view text) {
    if (!text.empty() && IsSeparator(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::string SpecialFolderPath(SpecialFolder folder) {
    std::string path;
    switch (folder) {
        case SpecialFolder::kAppData:
            path = XdgFolder("XDG_DATA_HOME", ".local/share");
            break;
        // Startup is the config base with "autostart" added, and it is empty when the config base
        // cannot be found.
        case SpecialFolder::kStartup: {
            const std::string config = XdgFolder("XDG_CONFIG_HOME", ".config");
            path = config.empty() ? std::string() : AddTrailingBackslash(config) + "autostart";
            break;
        }
        case SpecialFolder::kConfig:
            path = XdgFolder("XDG_CONFIG_HOME", ".config");
            break;
    }
    if (path.empty()) {
        return {};
    }
    std::error_code error;
    // Any error while creating the folder, such as a file already standing at that path, gives the
    // empty text, as does a path that is not then a folder.
    std::filesystem::create_directories(path, error);
    if (error || !std::filesystem::is_directory(path, error)) {
        return {};
    }
    return path;
}

}  // namespace pricelet
