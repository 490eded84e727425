#include "desktop/startup_registration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "common/atomic_file.h"
#include "common/paths.h"
#include "desktop/desktop_entry.h"
#include "desktop/process_launcher.h"
#include "window/window_host.h"

namespace pricelet {
namespace {

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string RegistrationQuestion(const std::string& installedExecutable) {
    return "スタートアップ登録を行いますか？\nファイルは" + installedExecutable +
           "にコピーされます。\n完了後アプリケーションを再起動します。";
}

bool EnsureFolder(const std::string& path) {
    if (path.empty() || IsFolder(path)) {
        return true;
    }
    const auto separator = path.find_last_of("/\\");
    if (separator == std::string::npos) {
        return false;
    }
    if (!EnsureFolder(path.substr(0, separator))) {
        return false;
    }
    ::mkdir(path.c_str(), 0755);
    return IsFolder(path);
}

bool CopyFileSilently(const std::string& source, const std::string& destination) {
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        return false;
    }
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return false;
    }
    struct stat info {};
    const mode_t mode = ::stat(source.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0755;
    // Renaming over the destination replaces a running installed copy safely: the
    // running process keeps its old file, the next start gets the new one.
    return ReplaceFileAtomically(destination, content, mode) &&
           (::chmod(destination.c_str(), mode) == 0);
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
    return ReplaceFileAtomically(shortcutPath, LoginEntryText(target, argumentList, description),
                                 0644);
}

bool ToggleStartupRegistration(WindowHost& host, ProcessLauncher& launcher,
                               const InstallPaths& paths) {
    if (IsStartupRegistered(paths) && IsRunningInstalledCopy(paths)) {
        DeleteFileSilently(paths.shortcutPath);
        return true;
    }
    if (!host.AskYesNo(RegistrationQuestion(paths.installedExecutable))) {
        return false;
    }
    EnsureFolder(FolderOf(paths.installedExecutable));
    if (!PathsEqual(paths.installedExecutable, paths.executable, true) &&
        !CopyFileSilently(paths.executable, paths.installedExecutable)) {
        return false;
    }
    if (!CreateShortcut(paths.shortcutPath, paths.installedExecutable, "", "")) {
        return false;
    }
    launcher.StartDetached({paths.installedExecutable});
    return true;
}

}  // namespace pricelet
