// The remote endpoints the program calls. The program uses the build-time
// configuration; tests hand the engine their own loopback servers.
#pragma once

#include <string>

#include "market/server_paths.h"
#include "pricelet/build_config.h"

namespace pricelet {

struct Endpoints {
    std::string vendorBase;    // scheme and host, no trailing "/", lower case
    std::string newsBase;      // scheme and host, no trailing "/"
    std::string mtGoxHost;     // "host" or "host:port" of each ticker service: the
    std::string btcChinaHost;  // only ones the program fetches a ticker from
    std::string coinDeskHost;
    std::string tickerScheme = "http";  // of every ticker address, lower case

    // Vendor base + the software folder: the prefix of every market page.
    std::string MainPagePrefix() const {
        return vendorBase + std::string(server_paths::kSoftwareFolder);
    }

    static Endpoints FromBuild() {
        return {std::string(build::kVendorBase),   std::string(build::kNewsBase),
                std::string(build::kMtGoxHost),    std::string(build::kBtcChinaHost),
                std::string(build::kCoinDeskHost), std::string(build::kTickerScheme)};
    }
};

}  // namespace pricelet
