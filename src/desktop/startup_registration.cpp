#include "desktop/startup_registration.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/folder.h"
#include "common/paths.h"
#include "common/whole_file.h"
#include "desktop/build_identity.h"
#include "desktop/desktop_entry.h"
#include "desktop/process_launcher.h"
#include "desktop/program_trust.h"

namespace pricelet {

std::string RegistrationQuestion(const std::string& installedExecutable) {
    return "スタートアップ登録を行いますか？\nファイルは" + installedExecutable +
           "にコピーされます。\n完了後アプリケーションを再起動します。";
}

std::string RegistrationQuestion(const InstallPaths& paths) {
    if (paths.kind == ProgramKind::kPackaged) {
        return "スタートアップ登録を行いますか？\nログイン時に" + paths.installedExecutable +
               "を起動します。\n完了後アプリケーションを再起動します。";
    }
    return RegistrationQuestion(paths.installedExecutable);
}

bool CopyFileSilently(const std::string& source, const std::string& destination) {
    std::string content;
    struct stat info {};
    if (ReadWholeFile(source, content) != FileRead::kRead || ::stat(source.c_str(), &info) != 0) {
        return false;
    }
    // Renaming over the destination replaces a running installed copy safely: the
    // running process keeps its old file, the next start gets the new one.
    return ReplaceWholeFile(destination, content) &&
           ::chmod(destination.c_str(), (info.st_mode & 07777) | S_IWUSR) == 0;
}

bool DeleteFileSilently(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool CreateShortcut(const std::string& shortcutPath, const std::string& target,
                    const std::string& description, const std::string& arguments) {
    std::vector<std::string> argumentList;
    if (!arguments.empty()) {
        argumentList.push_back(arguments);
    }
    return ReplaceWholeFile(shortcutPath, LoginEntryText(target, argumentList, description));
}

std::optional<std::string> WindowProgramToCopy(const std::string& found, unsigned uid,
                                               std::string_view buildIdentity) {
    const auto trusted = TrustedProgramFile(found, uid);
    if (!trusted || !CarriesBuildIdentity(*trusted, buildIdentity)) {
        return std::nullopt;
    }
    return trusted;
}

bool RegisterStartup(ProcessLauncher& launcher, const InstallPaths& paths) {
    return RegisterStartup(launcher, paths, ::geteuid(), BuildIdentity());
}

bool RegisterStartup(ProcessLauncher& launcher, const InstallPaths& paths, unsigned uid,
                     std::string_view buildIdentity) {
    // A packaged program is its own installed copy; a portable one is copied
    // from the image it runs, which an upgrade of its file cannot change.
    if (!PathsEqual(paths.installedExecutable, paths.executable, true)) {
        // The copy shows its window with the window program beside it, which
        // lands in the user's own folder, where the program trusts it: taken
        // only when the program would start it where it lies, and only its
        // own build's. Nothing is written otherwise.
        std::optional<std::string> windowSource;
        if (!paths.windowProgram.empty() &&
            !PathsEqual(paths.windowProgram, paths.installedWindowProgram, true)) {
            windowSource = WindowProgramToCopy(paths.windowProgram, uid, buildIdentity);
            if (!windowSource) {
                return false;
            }
        }
        EnsureFolder(FolderOf(paths.installedExecutable));
        if (!CopyFileSilently(paths.image, paths.installedExecutable)) {
            return false;
        }
        if (windowSource && !CopyFileSilently(*windowSource, paths.installedWindowProgram)) {
            return false;
        }
    }
    if (!CreateShortcut(paths.shortcutPath, paths.installedExecutable, "", "")) {
        return false;
    }
    launcher.StartDetached({paths.installedExecutable});
    return true;
}

bool UnregisterStartup(const InstallPaths& paths) {
    return DeleteFileSilently(paths.shortcutPath);
}

}  // namespace pricelet
