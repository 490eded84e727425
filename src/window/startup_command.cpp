/*
 * Switches starting at login: an existing registration is removed without asking only from the
 * installed copy; otherwise the user is asked before registering.
 */
#include "window/startup_command.h"

#include "desktop/startup_registration.h"
#include "window/window_host.h"

namespace pricelet {

bool ToggleStartupRegistration(WindowHost& host, ProcessLauncher& launcher,
                               const InstallPaths& paths) {
    // From any other copy, even a registered one, the question is asked again.
    if (IsStartupRegistered(paths) && IsRunningInstalledCopy(paths)) {
        UnregisterStartup(paths);
        return true;
    }
    if (!host.AskYesNo(RegistrationQuestion(paths))) {
        return false;
    }
    return RegisterStartup(launcher, paths);
}

}  // namespace pricelet
