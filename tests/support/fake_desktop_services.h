// The desktop around the window as the window's logic sees it: a pointer, one
// monitor, a window rectangle, a page size, a scripted menu and a tooltip window,
// each recording what it was asked.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "window/desktop_services.h"

namespace pricelet::testing {

// The fake records each request and answers from public fields that a test sets beforehand:
// cursor, monitor, frame and client size, page body size, licence text, startup registration and
// menu choice. CreateTipWindow always hands back the one embedded FakeTipWindow, so
// TipWindowVisible and TipWindowRect read that tip's own fields, and TrackPosition counts its
// moves. SetWindowRect records the rectangle and then runs whileSettingWindowRect, which lets a
// test act in the middle of the call. EditAlert keeps the save callback, so a test confirms the
// dialog later by calling saveAlert.
class FakeTipWindow final : public TipWindow {
  public:
    bool visible = false;
    int x = 0;
    int y = 0;
    int width = 300;
    int height = 200;
    std::string text;
    int moves = 0;

    void Activate(bool show) override { visible = show; }
    void TrackPosition(int newX, int newY) override {
        x = newX;
        y = newY;
        ++moves;
    }
    void UpdateText(const std::string& newText) override { text = newText; }
};

class FakeDesktopServices final : public DesktopServices {
  public:
    int cursorX = 500;
    int cursorY = 400;
    std::optional<MonitorRecord> monitor =
        MonitorRecord{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, "screen-0"};
    // Rect is left, top, right, bottom, so this frame is 616 by 430: 16 wider and 30 taller than
    // the 600 by 400 client area that WindowRect reports with it.
    Rect frame{100, 50, 100 + 616, 50 + 430};
    int clientWidth = 600;
    int clientHeight = 400;
    std::vector<Rect> windowRects;  // every SetWindowRect
    std::function<void()> whileSettingWindowRect;
    DpiScale scale;
    // Set to nullopt to make PageBodySize fail and leave its outputs untouched.
    std::optional<std::pair<int, int>> bodySize = std::make_pair(300, 200);
    FakeTipWindow tip;
    int tipWindowsMade = 0;
    std::string tipTitle;
    std::string licence = "Copyright 2009-2010 Cybozu Labs, Inc.\r\n";
    bool registered = false;
    std::vector<bool> toggles;  // what `registered` was at each toggle
    int menuAnswer = 0;         // identifier the user picks; 0 dismisses
    std::vector<PopupMenu> menusShown;
    std::vector<std::pair<int, int>> menuPoints;

    int Show(const PopupMenu& menu, int x, int y) override {
        menusShown.push_back(menu);
        menuPoints.emplace_back(x, y);
        return menuAnswer;
    }
    bool CursorPosition(int& x, int& y) override {
        x = cursorX;
        y = cursorY;
        return true;
    }
    bool MonitorOfWindow(MonitorRecord& record) override {
        // With no monitor the lookup fails and record keeps whatever it held.
        if (!monitor) {
            return false;
        }
        record = *monitor;
        return true;
    }
    bool WindowRect(Rect& outer, int& width, int& height) override {
        outer = frame;
        width = clientWidth;
        height = clientHeight;
        return true;
    }
    bool SetWindowRect(const Rect& rect) override {
        windowRects.push_back(rect);
        if (whileSettingWindowRect) {
            whileSettingWindowRect();
        }
        return true;
    }
    DpiScale ScreenScale() override { return scale; }
    bool PageBodySize(int& width, int& height) override {
        if (!bodySize) {
            return false;
        }
        width = bodySize->first;
        height = bodySize->second;
        return true;
    }
    TipWindow* CreateTipWindow(const std::string& title) override {
        ++tipWindowsMade;
        tipTitle = title;
        return &tip;
    }
    bool TipWindowVisible() override { return tip.visible; }
    bool TipWindowRect(Rect& rect) override {
        // The rectangle is derived from the tip's position and size: with the default size, after
        // TrackPosition(10, 20) it is {10, 20, 310, 220}.
        rect = {tip.x, tip.y, tip.x + tip.width, tip.y + tip.height};
        return true;
    }
    std::string LicenceText() override { return licence; }
    bool StartupRegistered() override { return registered; }
    // Only the state before the toggle is recorded; registered never flips, so StartupRegistered
    // keeps its answer until the test changes it.
    void ToggleStartupRegistration() override { toggles.push_back(registered); }
    // The alert dialogs opened, and the save of the last one for a test to confirm.
    std::vector<AlertDialogContent> alertDialogs;
    std::function<void(const AlertSettings&)> saveAlert;
    void EditAlert(const AlertDialogContent& content,
                   std::function<void(const AlertSettings&)> save) override {
        alertDialogs.push_back(content);
        saveAlert = std::move(save);
    }
};

}  // namespace pricelet::testing
