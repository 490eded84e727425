// The window as the price watch sees it: it only counts what it was asked.
#pragma once

#include <string>
#include <vector>

#include "window/price_watch.h"

namespace pricelet::testing {

class FakeWatchHost final : public WatchHost {
  public:
    int windowShows = 0;
    std::vector<std::string> messages;
    int dueTimeChanges = 0;

    void ShowWindow() override { ++windowShows; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void DueTimeChanged() override { ++dueTimeChanges; }
};

}  // namespace pricelet::testing
