// A build run from its folder, or a program installed beside its feed, finds
// no feed on loopback unless one was started by hand; the package's service
// always answers there. This starts the feed that may be started then, and says
// so. Asked at the start, and again whenever the vendor is needed and nothing
// listens (a started feed ends once idle), by the program and by its window
// process alike.
#pragma once

#include <string>

#include "desktop/feed_start.h"
#include "desktop/listener_owners.h"

namespace pricelet {

// `programPath` is the program's file (pricelet, also for its window process);
// `askedPort` the feed's port a request waits for (0: none in particular).
FeedStartResult StartFeedIfNoneAnswers(ListenerOwners& owners, unsigned ownUid,
                                       const std::string& programPath, int askedPort = 0);

// For the loopback guard: starts the feed when `host`:`port` is one of the
// feed's servers (vendor, news, a ticker service) and nothing answers; true
// when a feed was started and answers there now.
bool StartFeedFor(ListenerOwners& owners, unsigned ownUid, const std::string& programPath,
                  const std::string& host, int port);

}  // namespace pricelet
