// Path texts. Both "/" and "\\" separate when a path is split; the program
// itself writes "/". Only ModulePath and SpecialFolderPath touch the system.
#pragma once

#include <string>
#include <string_view>

namespace pricelet {

inline constexpr char kPathSeparator = '/';

struct PathParts {
    std::string drive;      // at most 2 characters ("C:"); empty on Linux paths
    std::string folder;     // with its trailing separator
    std::string name;       // without extension
    std::string extension;  // with its dot
};

// Splits like the C runtime's path splitter. The empty path stands for the
// running executable's full path.
PathParts SplitPath(std::string_view path);

// The running executable's full path (/proc/self/exe on Linux). Once its file
// has been replaced (an upgrade renamed a new file over it) the path still names
// where the program lives, not the kernel's name for the old file.
std::string ModulePath();

// `path` without the mark the kernel adds to the link of a program whose file
// was removed or replaced while it runs ("/usr/bin/pricelet (deleted)").
std::string WithoutReplacedMark(std::string_view path);

// Drive and folder of `path` after one trailing separator was removed, ending
// with a separator. For the empty path: the executable's folder.
std::string FolderOf(std::string_view path);

// Name and extension of `path`.
std::string FileNameOf(std::string_view path);

// Name of `path` without its extension.
std::string BaseNameOf(std::string_view path);

// Appends the separator unless `text` is empty or already ends with one.
std::string AddTrailingBackslash(std::string_view text);

// Removes one final separator, if there is one.
std::string RemoveTrailingBackslash(std::string_view text);

enum class SpecialFolder {
    kAppData,  // per-user application data: $XDG_DATA_HOME, default ~/.local/share
    kStartup,  // started at login: $XDG_CONFIG_HOME/autostart, default ~/.config/autostart
    kConfig,   // per-user settings: $XDG_CONFIG_HOME, default ~/.config
};

// The folder's path (created when missing), or the empty text when it cannot be had.
std::string SpecialFolderPath(SpecialFolder folder);

}  // namespace pricelet
