// The notification-area icon as the platform provides it. TrayIcon keeps the
// program's rules (what is sent before the icon exists, and so on) on top of it.
#pragma once

#include <string>

namespace pricelet {

// Pictures of the tray icon and the balloons.
enum IconId : int {
    kIconApp = 129,            // the window's icon
    kIconTrayFell = 133,       // tray picture after a fall
    kIconTrayUnchanged = 134,  // tray picture at start and when nothing changed
    kIconTrayRose = 135,       // tray picture after a rise
    kIconBalloonFell = 136,    // large balloon icon after a fall
    kIconBalloonRose = 137,    // large balloon icon after a rise
    kIconBalloonNews = 138,    // large balloon icon of the news
};
// A negative balloon icon id asks for the desktop's standard information icon.
inline constexpr int kIconStandardInformation = -1;

class TrayBackend {
  public:
    virtual ~TrayBackend() = default;
    // Shows the icon with picture `iconId` and tooltip `tip`; false when refused.
    virtual bool Add(int iconId, const std::string& tip) = 0;
    virtual bool SetTip(const std::string& tip) = 0;
    virtual bool SetIcon(int iconId) = 0;
    // The text beside the icon, where the panel shows one; an empty text shows
    // none. A tray that shows no text beside its icons has nothing to do.
    virtual void SetLabel(const std::string& text, const std::string& guide) {
        static_cast<void>(text);
        static_cast<void>(guide);
    }
    // A newer balloon replaces one still showing.
    virtual bool ShowBalloon(const std::string& title, const std::string& text, int timeoutMs,
                             int iconId) = 0;
    virtual bool Remove() = 0;
};

}  // namespace pricelet
