// A notification area that records every request it is sent.
#pragma once

#include <string>
#include <vector>

#include "window/tray_backend.h"

namespace pricelet::testing {

struct TrayRequest {
    enum Kind { kAdd, kSetTip, kSetIcon, kBalloon, kRemove } kind;
    int iconId = 0;
    std::string tip;  // Add and SetTip
    std::string title;
    std::string text;
    int timeoutMs = 0;
};

class FakeTrayBackend final : public TrayBackend {
  public:
    bool acceptAdd = true;  // false: the desktop refuses the icon
    bool shown = false;
    std::vector<TrayRequest> requests;
    // The text beside the icon and its guide, as last set.
    std::string label;
    std::string labelGuide;

    bool Add(int iconId, const std::string& tip) override {
        requests.push_back({TrayRequest::kAdd, iconId, tip, "", "", 0});
        shown = acceptAdd;
        return shown;
    }
    bool SetTip(const std::string& tip) override {
        requests.push_back({TrayRequest::kSetTip, 0, tip, "", "", 0});
        return shown;
    }
    bool SetIcon(int iconId) override {
        requests.push_back({TrayRequest::kSetIcon, iconId, "", "", "", 0});
        return shown;
    }
    void SetLabel(const std::string& text, const std::string& guide) override {
        label = text;
        labelGuide = guide;
    }
    bool ShowBalloon(const std::string& title, const std::string& text, int timeoutMs,
                     int iconId) override {
        requests.push_back({TrayRequest::kBalloon, iconId, "", title, text, timeoutMs});
        return shown;
    }
    bool Remove() override {
        requests.push_back({TrayRequest::kRemove, 0, "", "", "", 0});
        shown = false;
        return true;
    }

    std::vector<TrayRequest> Of(TrayRequest::Kind kind) const {
        std::vector<TrayRequest> found;
        for (const TrayRequest& request : requests) {
            if (request.kind == kind) {
                found.push_back(request);
            }
        }
        return found;
    }
    // What the desktop shows now: the picture and tip of the latest Add or change.
    int ShownPicture() const {
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->kind == TrayRequest::kAdd || it->kind == TrayRequest::kSetIcon) {
                return it->iconId;
            }
        }
        return -1;
    }
    std::string ShownTip() const {
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->kind == TrayRequest::kAdd || it->kind == TrayRequest::kSetTip) {
                return it->tip;
            }
        }
        return {};
    }
    // The latest request of that kind; a test that expects one and finds none fails.
    const TrayRequest* Last(TrayRequest::Kind kind) const {
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->kind == kind) {
                return &*it;
            }
        }
        return nullptr;
    }
};

}  // namespace pricelet::testing
