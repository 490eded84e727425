// Sending the user to a web page in their own browser.
#pragma once

#include <string>

namespace pricelet {

// The desktop's way of opening an address; tests capture the address instead.
class BrowserOpener {
  public:
    virtual ~BrowserOpener() = default;
    virtual bool Open(const std::string& address) = 0;
};

// Hands the address to `xdg-open` as one argument of a spawned process: never
// through a shell, so no character of the address can become a command.
class XdgBrowserOpener final : public BrowserOpener {
  public:
    bool Open(const std::string& address) override;
};

// Every "&" becomes "%26", then the opener gets the address.
std::string EscapeAmpersands(const std::string& url);
bool OpenInBrowser(BrowserOpener& opener, const std::string& url);

}  // namespace pricelet
