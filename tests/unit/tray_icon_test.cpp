/*
 * Tests TrayIcon against FakeTrayBackend, which records every request sent to the desktop, and
 * TrackingTip against a window that records its calls. TrayIcon remembers whether Add succeeded.
 * Before that, or after Remove, only tips reach the backend; while added, it sends a picture or
 * tip only when it differs from the last one sent. TrackingTip keeps its text even with no window
 * attached, and forwards moves, text and visibility once one is.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_tray_backend.h"
#include "window/tracking_tip.h"
#include "window/tray_icon.h"

namespace pricelet {
namespace {

using testing::FakeTrayBackend;
using testing::TrayRequest;

TEST(TrayIcon, BeforeAddPicturesAndBalloonsAreDroppedButTheTipIsSent) {
    FakeTrayBackend backend;
    TrayIcon icon(backend);

    // Return values tell whether the desktop took the request; SetTip is still sent here but
    // reports false.
    EXPECT_FALSE(icon.ShowBalloon("t", "x", 15000, kIconBalloonRose));
    EXPECT_FALSE(icon.SetIcon(kIconTrayRose));
    EXPECT_FALSE(icon.SetTip("Pricelet\n1円")) << "the desktop refuses a tip without an icon";
    icon.Remove();

    ASSERT_EQ(backend.requests.size(), 1u);
    EXPECT_EQ(backend.requests[0].kind, TrayRequest::kSetTip);
    EXPECT_EQ(backend.requests[0].tip, "Pricelet\n1円");
}

TEST(TrayIcon, AddShowsTheStartPictureAndTipThenEverythingGoesThrough) {
    FakeTrayBackend backend;
    TrayIcon icon(backend);
    icon.Add();
    EXPECT_TRUE(icon.added);
    ASSERT_NE(backend.Last(TrayRequest::kAdd), nullptr);
    // Add starts every icon with the unchanged picture and the bare program name as its tip.
    EXPECT_EQ(backend.Last(TrayRequest::kAdd)->iconId, kIconTrayUnchanged);
    EXPECT_EQ(backend.Last(TrayRequest::kAdd)->tip, "Pricelet");

    EXPECT_TRUE(icon.SetIcon(kIconTrayFell));
    EXPECT_TRUE(icon.ShowBalloon("title", "text", 30000, kIconBalloonNews));
    const TrayRequest* balloon = backend.Last(TrayRequest::kBalloon);
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->title, "title");
    EXPECT_EQ(balloon->text, "text");
    EXPECT_EQ(balloon->timeoutMs, 30000);
    EXPECT_EQ(balloon->iconId, kIconBalloonNews);

    icon.Remove();
    EXPECT_FALSE(icon.added);
    icon.Remove();
    EXPECT_EQ(backend.Of(TrayRequest::kRemove).size(), 1u) << "a second Remove sends nothing";
}

// Every update sets the picture and the tip; the desktop is only told of a change.
TEST(TrayIcon, UnchangedPictureAndTipAreNotSentAgain) {
    FakeTrayBackend backend;
    TrayIcon icon(backend);
    EXPECT_FALSE(icon.SetTip("Pricelet\n1円"));
    icon.Add();
    // Trace: this picture and the tip below match what Add just sent, so neither goes out. Of the
    // repeated calls after them, only the first of each pair is sent. The returns stay true either
    // way.
    EXPECT_TRUE(icon.SetIcon(kIconTrayUnchanged));
    EXPECT_TRUE(icon.SetTip("Pricelet"));
    EXPECT_TRUE(icon.SetTip("Pricelet\n1円"));
    EXPECT_TRUE(icon.SetTip("Pricelet\n1円"));
    EXPECT_TRUE(icon.SetIcon(kIconTrayRose));
    EXPECT_TRUE(icon.SetIcon(kIconTrayRose));
    EXPECT_TRUE(icon.SetIcon(kIconTrayUnchanged));
    icon.Remove();
    // A fresh Add sends the start picture and tip again and restarts the remembered ones from
    // them. So the tip and picture after it go out, although they equal ones sent before Remove.
    icon.Add();
    EXPECT_TRUE(icon.SetTip("Pricelet\n1円"));
    EXPECT_TRUE(icon.SetIcon(kIconTrayRose));

    std::vector<std::string> sent;
    for (const TrayRequest& request : backend.requests) {
        switch (request.kind) {
            case TrayRequest::kAdd:
                sent.push_back("add " + std::to_string(request.iconId) + " " + request.tip);
                break;
            case TrayRequest::kSetTip:
                sent.push_back("tip " + request.tip);
                break;
            case TrayRequest::kSetIcon:
                sent.push_back("icon " + std::to_string(request.iconId));
                break;
            default:
                sent.push_back("other");
                break;
        }
    }
    const std::string add = "add " + std::to_string(kIconTrayUnchanged) + " Pricelet";
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "tip Pricelet\n1円",  // refused before the icon existed
                        add, "tip Pricelet\n1円", "icon " + std::to_string(kIconTrayRose),
                        "icon " + std::to_string(kIconTrayUnchanged), "other", add,
                        "tip Pricelet\n1円", "icon " + std::to_string(kIconTrayRose)}));
}

TEST(TrayIcon, AnyNegativeIconIdAsksForTheStandardInformationIcon) {
    FakeTrayBackend backend;
    TrayIcon icon(backend);
    icon.Add();
    // Any negative id, here -7, is replaced by kIconStandardInformation before it reaches the
    // backend.
    icon.ShowBalloon("t", "x", 15000, -7);
    EXPECT_EQ(backend.Last(TrayRequest::kBalloon)->iconId, kIconStandardInformation);
}

TEST(TrayIcon, RefusedAddLeavesTheIconAbsentAndRemoveSendsNothing) {
    FakeTrayBackend backend;
    // Setting acceptAdd to false makes the fake refuse the add request, so the icon never counts
    // as added.
    backend.acceptAdd = false;
    TrayIcon icon(backend);
    icon.Add();
    EXPECT_FALSE(icon.added);
    EXPECT_FALSE(icon.ShowBalloon("t", "x", 15000, kIconBalloonRose));
    icon.Remove();
    EXPECT_TRUE(backend.Of(TrayRequest::kRemove).empty());
    EXPECT_TRUE(backend.Of(TrayRequest::kBalloon).empty());
}

TEST(TrayIcon, TextsLongerThanTheirFieldsAreCutAtCharacters) {
    FakeTrayBackend backend;
    TrayIcon icon(backend);
    icon.Add();
    std::string longTitle;
    std::string longText;
    for (int i = 0; i < 300; ++i) {
        longTitle += "円";
        longText += "あ";
    }
    icon.ShowBalloon(longTitle, longText, 15000, kIconBalloonRose);
    icon.SetTip(longText);

    std::string title63;
    std::string text255;
    std::string tip127;
    for (int i = 0; i < 63; ++i) {
        title63 += "円";
    }
    for (int i = 0; i < 255; ++i) {
        text255 += "あ";
    }
    for (int i = 0; i < 127; ++i) {
        tip127 += "あ";
    }
    // The limits are in characters, not bytes. 300 multi-byte characters are cut to 63 for a
    // balloon title, 255 for its text and 127 for the tip, each ending on a whole character.
    EXPECT_EQ(backend.Last(TrayRequest::kBalloon)->title, title63);
    EXPECT_EQ(backend.Last(TrayRequest::kBalloon)->text, text255);
    EXPECT_EQ(backend.Last(TrayRequest::kSetTip)->tip, tip127);
}

// Logs each call in order, so the tests can compare the exact sequence that TrackingTip drives.
class RecordingTipWindow final : public TipWindow {
  public:
    std::vector<std::string> calls;
    void Activate(bool show) override { calls.push_back(show ? "show" : "hide"); }
    void TrackPosition(int x, int y) override {
        calls.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    }
    void UpdateText(const std::string& text) override { calls.push_back("text " + text); }
};

TEST(TrackingTip, WithoutAWindowNothingCanBeShownButTheTextIsKept) {
    TrackingTip tip;
    EXPECT_FALSE(tip.Activate(true));
    EXPECT_FALSE(tip.TrackPosition(1, 2));
    // SetText reports a change of text even with nothing to show it in.
    EXPECT_TRUE(tip.SetText("licence"));
    EXPECT_EQ(tip.Text(), "licence");
}

TEST(TrackingTip, SetTextShowsNewTextHidesOnEmptyAndIgnoresTheSameText) {
    RecordingTipWindow window;
    TrackingTip tip;
    tip.Attach(&window);

    // A move passes straight through. A new non-empty text is sent before the window is shown, and
    // an empty text only hides it. Repeating either text returns false and sends nothing.
    EXPECT_TRUE(tip.TrackPosition(30, 40));
    EXPECT_TRUE(tip.SetText("licence"));
    EXPECT_FALSE(tip.SetText("licence"));
    EXPECT_TRUE(tip.SetText(""));
    EXPECT_FALSE(tip.SetText(""));
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"move 30,40", "text licence", "show", "hide"}));
}

}  // namespace
}  // namespace pricelet
