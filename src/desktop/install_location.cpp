/*
 * Derives where start at login puts the program. KindOfProgramAt calls a program portable when its
 * folder is writable; InstallPathsFor fills each path from that kind, the program's own location
 * and the desktop's special folders; and the registration checks stat or compare those derived
 * paths. PathsEqual compares paths ignoring ASCII case, after optionally resolving links.
 */
#include "desktop/install_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "common/paths.h"
#include "common/text.h"
#include "pricelet/build_config.h"

namespace pricelet {
namespace {

bool IsExistingNonFolder(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link to a file counts; a missing path or a folder does not.
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// The long-name lookup of other systems becomes: follow links, fold "." and "..".
// A path that cannot be resolved stays as it was.
std::string Normalised(const std::string& path) {
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(path, error);
    // weakly_canonical keeps a missing tail as written; on error or an empty result the input is
    // returned unchanged.
    return error || resolved.empty() ? path : resolved.string();
}

}  // namespace

ProgramKind KindOfProgramAt(const std::string& executablePath) {
    const std::string folder = FolderOf(executablePath);
    // A bare file name has no folder, so the current folder's write access decides.
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0 ? ProgramKind::kPortable
                                                                      : ProgramKind::kPackaged;
}

InstallPaths InstallPathsFor(const std::string& executablePath) {
    const std::string executable = executablePath.empty() ? ModulePath() : executablePath;
    // The original, possibly empty, path is passed on so the other overload still sets image to
    // /proc/self/exe; only the kind is judged from the resolved file.
    return InstallPathsFor(executablePath, KindOfProgramAt(executable));
}

std::vector<std::string> WindowProgramPlaces(const std::string& executable) {
    const std::string folder = AddTrailingBackslash(FolderOf(executable));
    // The file beside the program comes first; "../lib/pricelet/" is joined as text, not resolved.
    return {folder + kWindowProgramName, folder + "../lib/pricelet/" + kWindowProgramName};
}

InstallPaths InstallPathsFor(const std::string& executablePath, ProgramKind kind) {
    InstallPaths paths;
    paths.kind = kind;
    paths.executable = executablePath.empty() ? ModulePath() : executablePath;
    paths.image = executablePath.empty() ? std::string("/proc/self/exe") : executablePath;
    if (kind == ProgramKind::kPackaged) {
        paths.installFolder = FolderOf(paths.executable);
        paths.installedExecutable = paths.executable;
    } else {
        paths.installFolder = AddTrailingBackslash(SpecialFolderPath(SpecialFolder::kAppData)) +
                              std::string(build::kVendorFolder) + kPathSeparator + "Pricelet" +
                              kPathSeparator;
        // A portable program's copy keeps its file name inside the install folder.
        paths.installedExecutable = paths.installFolder + FileNameOf(paths.executable);
    }
    paths.startupFolder = AddTrailingBackslash(SpecialFolderPath(SpecialFolder::kStartup));
    paths.shortcutPath = paths.startupFolder + BaseNameOf(paths.executable) + ".desktop";
    for (const std::string& place : WindowProgramPlaces(paths.executable)) {
        if (IsExistingNonFolder(place)) {
            paths.windowProgram = place;
            break;
        }
    }
    // A packaged program's installed copy is the program itself, so it uses the window program
    // found here, empty when none was.
    paths.installedWindowProgram = kind == ProgramKind::kPackaged
                                       ? paths.windowProgram
                                       : paths.installFolder + kWindowProgramName;
    return paths;
}

bool IsStartupRegistered(const InstallPaths& paths) {
    return IsExistingNonFolder(paths.installedExecutable) &&
           IsExistingNonFolder(paths.shortcutPath);
}

bool IsStartupRegistered() {
    return IsStartupRegistered(InstallPathsFor());
}

bool IsRunningInstalledCopy(const InstallPaths& paths) {
    // Normalising makes a link to the installed copy, or a path with "..", compare equal to it.
    return PathsEqual(paths.executable, paths.installedExecutable, true);
}

bool IsRunningInstalledCopy() {
    return IsRunningInstalledCopy(InstallPathsFor());
}

bool PathsEqual(const std::string& first, const std::string& second, bool normalise) {
    auto prepared = [normalise](const std::string& path) {
        // Lower-casing makes paths that differ only in ASCII case compare equal.
        return RemoveTrailingBackslash(ToLowerAscii(normalise ? Normalised(path) : path));
    };
    return prepared(first) == prepared(second);
}

}  // namespace pricelet
