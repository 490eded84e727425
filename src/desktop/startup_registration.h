// The tray command that makes the program start at login: a copy of the running
// executable in the per-user install folder and a login entry that starts it.
#pragma once

#include <string>

#include "desktop/install_location.h"

namespace pricelet {

class ProcessLauncher;
class WindowHost;

// The question asked before registering: the copy's place for a portable
// program, the program itself for a packaged one.
std::string RegistrationQuestion(const std::string& installedExecutable);
std::string RegistrationQuestion(const InstallPaths& paths);

// Creates `path` and every missing folder above it; true when it then is a
// folder. The empty path is true; a relative name without any separator that is
// not an existing folder is false.
bool EnsureFolder(const std::string& path);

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

// Unregisters (deletes the login entry, asking nothing) when registered and
// running the installed copy; otherwise asks, copies the program's image unless
// it is the installed copy already (a packaged program always is), writes the
// login entry and starts the installed copy, which then replaces this instance.
bool ToggleStartupRegistration(WindowHost& host, ProcessLauncher& launcher,
                               const InstallPaths& paths);

}  // namespace pricelet
