#include "desktop/browser_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace pricelet {

std::string EscapeAmpersands(const std::string& url) {
    std::string escaped;
    escaped.reserve(url.size());
    for (const char c : url) {
        if (c == '&') {
            escaped += "%26";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

bool OpenInBrowser(BrowserOpener& opener, const std::string& url) {
    return opener.Open(EscapeAmpersands(url));
}

bool XdgBrowserOpener::Open(const std::string& address) {
    std::string program = "xdg-open";
    std::string argument = address;
    char* const arguments[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, arguments, environ) != 0) {
        return false;
    }
    // xdg-open may wait for the browser it starts; the user-interface thread must
    // not. A thread of its own collects the child's exit, so no zombie is left.
    try {
        std::thread([child] {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the child is left for the process's end to reap.
    }
    return true;
}

}  // namespace pricelet
