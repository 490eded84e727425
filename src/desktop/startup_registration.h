// The tray command that makes the program start at login: a copy of the running
// executable in the per-user install folder and a login entry that starts it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "desktop/install_location.h"

namespace pricelet {

class ProcessLauncher;

// The question asked before registering: the copy's place for a portable
// program, the program itself for a packaged one.
std::string RegistrationQuestion(const std::string& installedExecutable);
std::string RegistrationQuestion(const InstallPaths& paths);

// Copies over an existing destination without asking. The copy is written under a
// temporary name beside the destination and renamed over it, so a running
// installed copy is never overwritten in place; the permission bits come along.
bool CopyFileSilently(const std::string& source, const std::string& destination);

// Deletes the file without asking; false when it could not be deleted.
bool DeleteFileSilently(const std::string& path);

// Writes a login entry (a desktop entry) at `shortcutPath` that starts `target`
// with `arguments`; replaces an existing one.
bool CreateShortcut(const std::string& shortcutPath, const std::string& target,
                    const std::string& description, const std::string& arguments);

// Copies the program's image unless it is the installed copy already (a
// packaged program always is), writes the login entry and starts the installed
// copy, which then replaces this instance. Asks nothing: the caller has asked
// `RegistrationQuestion` first. False when the copy or the entry failed.
// A window program found beside the program is copied too, but only one that
// the program would start where it lies (`TrustedProgramFile` for `uid`) and
// that carries `buildIdentity`; any other refuses the whole registration
// before anything is written.
bool RegisterStartup(ProcessLauncher& launcher, const InstallPaths& paths);
bool RegisterStartup(ProcessLauncher& launcher, const InstallPaths& paths, unsigned uid,
                     std::string_view buildIdentity);

// The file to copy for the window program `found`: it as the system finds it
// when it may be started by `uid` and carries `buildIdentity`; nothing
// otherwise.
std::optional<std::string> WindowProgramToCopy(const std::string& found, unsigned uid,
                                               std::string_view buildIdentity);

// Deletes the login entry, asking nothing; the installed copy stays.
bool UnregisterStartup(const InstallPaths& paths);

}  // namespace pricelet
