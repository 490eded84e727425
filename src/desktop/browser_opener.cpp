#include "desktop/browser_opener.h"

#include "desktop/process_launcher.h"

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
    // xdg-open may wait for the browser it starts; the user-interface thread must
    // not, so it runs detached.
    return PosixProcessLauncher().StartDetached({"xdg-open", address});
}

}  // namespace pricelet
