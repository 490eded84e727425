// Where start-at-login puts the program, and the two checks that tell the rest
// of the program whether it is registered and running as that copy. Nothing is
// stored: every answer is derived afresh from the file system.
#pragma once

#include <string>
#include <vector>

namespace pricelet {

// A portable program lives where its user put it and may be moved or deleted:
// start at login runs a copy of it in the install folder. A packaged program
// (the package manager's, in a folder the user cannot write, such as /usr/bin)
// gets upgrades and fixes in place: start at login runs it as it is, and it
// counts as the installed copy.
enum class ProgramKind { kPortable, kPackaged };

// Packaged when this user may not write the executable's folder.
ProgramKind KindOfProgramAt(const std::string& executablePath);

// The window program the program starts to show its window; it lives beside
// the program, or, installed by the package, in ../lib/pricelet beside its bin.
inline constexpr const char* kWindowProgramName = "pricelet-window";
// Where the program at `executable` looks for it, in order.
std::vector<std::string> WindowProgramPlaces(const std::string& executable);

struct InstallPaths {
    ProgramKind kind = ProgramKind::kPortable;
    std::string executable;  // the running program
    // What a copy is made from: the image the process runs, which stays the same
    // even after the file at `executable` was replaced.
    std::string image;
    std::string installFolder;        // <data home>/<vendor folder>/Pricelet/; packaged: its own
    std::string installedExecutable;  // install folder + the executable's file name
    std::string startupFolder;        // the autostart folder, with its separator
    std::string shortcutPath;         // startup folder + executable base name + ".desktop"
    // The window program found for the running program (empty when none is),
    // and where the installed copy finds its own.
    std::string windowProgram;
    std::string installedWindowProgram;
};

// The paths for an executable at `executablePath` (the running one, whose image
// is /proc/self/exe, when empty), of the kind its folder tells. A folder the
// desktop cannot give makes its paths relative.
InstallPaths InstallPathsFor(const std::string& executablePath = {});
InstallPaths InstallPathsFor(const std::string& executablePath, ProgramKind kind);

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
