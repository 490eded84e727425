// The program's icon in the notification area. Before it has been added,
// pictures and balloons are dropped, so that nothing pops up from the agreement
// page or while the first market page loads.
#pragma once

#include <optional>
#include <string>

#include "window/tray_backend.h"
#include "window/tray_label.h"

namespace pricelet {

inline constexpr const char* kTrayStartTip = "Pricelet";

// Longest texts the desktop shows in each field, in characters; longer ones are
// cut rather than refused.
inline constexpr std::size_t kTrayTipMaxChars = 127;
inline constexpr std::size_t kBalloonTitleMaxChars = 63;
inline constexpr std::size_t kBalloonTextMaxChars = 255;

class TrayIcon {
  public:
    explicit TrayIcon(TrayBackend& backend);

    // Shows the icon with the start picture and tooltip. Nothing checks whether it
    // was added before; `added` becomes the desktop's answer.
    void Add();
    // Sent even before the icon exists (the desktop then refuses it). A tip or
    // picture the desktop already shows is not sent again: every update sets both.
    // The tip's price line goes beside the icon too, while that is switched on.
    bool SetTip(const std::string& text);
    void ShowPriceBesideIcon(bool shown);
    bool SetIcon(int iconId);
    // A negative `iconId` asks for the standard information icon.
    bool ShowBalloon(const std::string& title, const std::string& text, int timeoutMs, int iconId);
    void Remove();

    bool added = false;

  private:
    TrayBackend* backend;
    // What the desktop accepted last; empty when unknown.
    std::optional<std::string> shownTip;
    std::optional<int> shownPicture;
    bool priceBesideIcon = true;
    // The tip as last asked, which the label follows, and the label last sent.
    std::string tip = kTrayStartTip;
    TrayLabel shownLabel;

    void SendLabel();
};

}  // namespace pricelet
