// Where start-at-login puts the program, and the two checks that tell the rest
// of the program whether it is registered and running as that copy. Nothing is
// stored: every answer is derived afresh from the file system.
#pragma once

#include <string>

namespace pricelet {

struct InstallPaths {
    std::string executable;           // the running program
    std::string installFolder;        // <data home>/<vendor folder>/Pricelet/
    std::string installedExecutable;  // install folder + the executable's file name
    std::string startupFolder;        // the autostart folder, with its separator
    std::string shortcutPath;         // startup folder + executable base name + ".desktop"
};

// The paths for an executable at `executablePath` (the running one when empty).
// A folder the desktop cannot give makes its paths relative.
InstallPaths InstallPathsFor(const std::string& executablePath = {});

// The installed copy and its login entry both exist as files.
bool IsStartupRegistered(const InstallPaths& paths);
bool IsStartupRegistered();

// The running executable is the installed copy (existence is not looked at).
bool IsRunningInstalledCopy(const InstallPaths& paths);
bool IsRunningInstalledCopy();

// Equal after (when `normalise`) resolving symbolic links and "." / ".."
// segments, lower-casing, and dropping one trailing separator.
bool PathsEqual(const std::string& first, const std::string& second, bool normalise);

}  // namespace pricelet
