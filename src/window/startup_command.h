// The tray command that switches starting at login: the window asks the user,
// the desktop room does the registering.
#pragma once

#include "desktop/install_location.h"

namespace pricelet {

class ProcessLauncher;
class WindowHost;

// Unregisters (deletes the login entry, asking nothing) when registered and
// running the installed copy; otherwise asks and, on Yes, registers: the
// installed copy then starts and replaces this instance. False when the user
// said No or the registration failed.
bool ToggleStartupRegistration(WindowHost& host, ProcessLauncher& launcher,
                               const InstallPaths& paths);

}  // namespace pricelet
