/*
 * Decides whether a program file may be started for a user: MayRunProgram checks "/", then every
 * folder on the path, then the file itself, through a facts lookup it is given. TrustedProgramFile
 * first resolves the path with realpath and supplies facts from lstat, so the checked path is the
 * one that runs.
 */
#include "desktop/program_trust.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace pricelet {

namespace {

bool OwnedByTrusted(const FileFacts& facts, unsigned uid) {
    return facts.uid == 0 || facts.uid == uid;
}

bool OthersMayWrite(const FileFacts& facts) {
    return (facts.mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

bool MayRunProgram(const std::string& path, unsigned uid, const FileFactsOf& factsOf) {
    if (!path.starts_with("/") || path.ends_with("/")) {
        return false;
    }
    // For "/usr/bin/x" this checks "/", "/usr" and "/usr/bin"; each must be a folder owned by root
    // or the user, and writable by group or others only when its sticky bit is set.
    for (std::size_t slash = 0; slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
        const auto facts = factsOf(folder);
        if (!facts || !S_ISDIR(facts->mode) || !OwnedByTrusted(*facts, uid) ||
            (OthersMayWrite(*facts) && (facts->mode & S_ISVTX) == 0)) {
            return false;
        }
    }
    const auto file = factsOf(path);
    // The file must be a regular file owned by root or the user, writable by neither group nor
    // others, and with at least one execute bit.
    return file && S_ISREG(file->mode) && OwnedByTrusted(*file, uid) && !OthersMayWrite(*file) &&
           (file->mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

std::optional<std::string> TrustedProgramFile(const std::string& path, unsigned uid) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
        return std::nullopt;
    }
    // The file as resolved is the one started: no link on the way can be
    // turned elsewhere between the check and the start.
    const std::string file = resolved.get();
    // lstat does not follow links, so a link anywhere on the path fails the folder or regular-file
    // test.
    const auto lstatOf = [](const std::string& at) -> std::optional<FileFacts> {
        struct stat facts {};
        if (lstat(at.c_str(), &facts) != 0) {
            return std::nullopt;
        }
        return FileFacts{facts.st_uid, facts.st_mode};
    };
    if (!MayRunProgram(file, uid, lstatOf)) {
        return std::nullopt;
    }
    return file;
}

}  // namespace pricelet
