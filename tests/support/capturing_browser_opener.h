// A browser that only notes the addresses it was asked to open.
#pragma once

#include <string>
#include <vector>

#include "desktop/browser_opener.h"

namespace pricelet::testing {

class CapturingBrowserOpener final : public BrowserOpener {
  public:
    std::vector<std::string> opened;
    bool Open(const std::string& address) override {
        opened.push_back(address);
        return true;
    }
};

}  // namespace pricelet::testing
