// What a program started by hand says when the desktop shows no notification
// area: without it the user would see a window that closes into nothing. Said
// once, after a short wait for a panel that comes late, and never at a start at
// login (the balloons still come there, through the desktop's notifications).
#pragma once

namespace pricelet {

inline constexpr int kMissingTrayWaitMs = 8000;

inline constexpr const char* kMissingTrayTitle = "Pricelet: 通知領域がありません";
inline constexpr const char* kMissingTrayText =
    "このデスクトップには通知領域(システムトレイ)がないため、Pricelet のアイコンを"
    "表示できません。価格と速報はこのような通知でお知らせします。"
    "GNOME では拡張機能「AppIndicator and KStatusNotifierItem Support」"
    "(gnome-shell-extension-appindicator)を有効にすると、アイコンと価格が"
    "上部バーに表示されます。この通知をクリックするとウィンドウを表示します。";
inline constexpr const char* kMissingTrayStderr =
    "pricelet: this desktop shows no notification area (system tray), so the icon cannot "
    "appear; balloons go to the desktop's notifications. On GNOME, install and enable the "
    "AppIndicator extension (gnome-shell-extension-appindicator) to get one.\n";

class MissingTrayNotice {
  public:
    explicit MissingTrayNotice(bool startedByHand) : startedByHand(startedByHand) {}

    // The wait for a tray has ended; true when the notice is to be given now.
    // Only the first end counts: a tray that goes away later is a panel
    // restarting, not a desktop without one.
    bool WaitEnded(bool trayFound) {
        if (waited) {
            return false;
        }
        waited = true;
        return startedByHand && !trayFound;
    }

  private:
    bool startedByHand;
    bool waited = false;
};

}  // namespace pricelet
