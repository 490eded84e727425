/*
 * Checks FitWindowRect, which resizes a window so its client area matches the page's scroll size,
 * no smaller than 480 by 320 before DPI scaling, and then keeps it inside the monitor's work area.
 * Window rectangles are relative to the monitor while MonitorRecord holds screen coordinates;
 * ToScreen shifts a relative rectangle by the monitor's origin and refuses one that misses the
 * monitor. LiftedTooltipTop moves a tooltip up just far enough to end at the work area's bottom.
 */
#include <gtest/gtest.h>

#include "window/window_placement.h"

namespace pricelet {
namespace {

// A 1920 × 1080 monitor with a 40-pixel taskbar at its bottom.
const MonitorRecord kPrimary{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, "primary"};
// The same below the primary one.
const MonitorRecord kBelow{{0, 1080, 1920, 2160}, {0, 1080, 1920, 2120}, "below"};

// A frame of 16 pixels' width and 30 pixels' height around a 600 × 400 client,
// its top-left corner at (left, top) relative to the monitor.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 30;
// A 600 × 400 client plus the frame gives a 616 × 430 window; passed with the 600 × 400 client,
// window minus client is the 16 × 30 frame.
Rect WindowAt(int left, int top) {
    return {left, top, left + 600 + kFrameWidth, top + 400 + kFrameHeight};
}

TEST(FitWindowRect, ClientAreaFollowsThePageNeverBelowTheMinimum) {
    struct Case {
        const char* name;
        int scrollWidth;
        int scrollHeight;
        DpiScale scale;
        int clientWidth;
        int clientHeight;
    };
    // The minimum applies before scaling: a 300 × 200 page at 1.5 becomes 480 × 320, then 720 ×
    // 480; at 1.25, 481 × 321 gives 601.25 × 401.25, truncated to 601 × 401.
    const Case cases[] = {
        {"small page at 96 dpi", 300, 200, {1.0, 1.0}, 480, 320},
        {"small page at 144 dpi", 300, 200, {1.5, 1.5}, 720, 480},
        {"wide page at 96 dpi", 1000, 200, {1.0, 1.0}, 1000, 320},
        {"wide page at 144 dpi", 1000, 500, {1.5, 1.5}, 1500, 750},
        {"page of exactly the minimum", 480, 320, {1.0, 1.0}, 480, 320},
        {"fractional scale truncates", 481, 321, {1.25, 1.25}, 601, 401},
    };
    for (const Case& c : cases) {
        const Rect fitted = FitWindowRect(WindowAt(100, 50), 600, 400, c.scrollWidth,
                                          c.scrollHeight, c.scale, kPrimary);
        EXPECT_EQ(fitted.Width() - kFrameWidth, c.clientWidth) << c.name;
        EXPECT_EQ(fitted.Height() - kFrameHeight, c.clientHeight) << c.name;
        EXPECT_EQ(fitted.left, 100) << c.name << ": the left edge never moves";
        EXPECT_EQ(fitted.top, 50) << c.name;
    }
}

TEST(FitWindowRect, BottomEdgeStaysInsideTheWorkArea) {
    struct Case {
        const char* name;
        int top;
        int scrollHeight;
        int expectedTop;
    };
    // Window height for a page of height h: h + 30 (minimum page 320 gives 350).
    const Case cases[] = {
        {"fits", 100, 200, 100},
        {"would pass the taskbar", 900, 200, 1040 - 350},
        {"would end exactly on the work area's edge", 690, 200, 690},
    };
    // A window at top 900 that is 350 high would end at 1250, past the work area's 1040, so it
    // moves up to 690; one already ending at 1040 stays.
    for (const Case& c : cases) {
        const Rect fitted =
            FitWindowRect(WindowAt(0, c.top), 600, 400, 300, c.scrollHeight, {}, kPrimary);
        EXPECT_EQ(fitted.top, c.expectedTop) << c.name;
        EXPECT_EQ(fitted.Height(), std::max(c.scrollHeight, 320) + kFrameHeight) << c.name;
        EXPECT_LE(fitted.bottom, 1040) << c.name;
    }
}

// The page tells its own size: one that says it is enormous gets a window no
// larger than the work area, and inside it.
TEST(FitWindowRect, NeverPassesTheWorkArea) {
    // A 1920 × 1080 monitor with a 28-pixel panel at its top and 40 at its bottom.
    const MonitorRecord panels{{0, 0, 1920, 1080}, {0, 28, 1920, 1040}, "panels"};
    const MonitorRecord right{{1920, 0, 3840, 1080}, {1920, 28, 3840, 1040}, "right"};
    struct Case {
        const char* name;
        Rect window;  // monitor-relative
        int scrollWidth;
        int scrollHeight;
        DpiScale scale;
        const MonitorRecord& monitor;
        Rect expected;  // monitor-relative
    };
    // Rects are left, top, right, bottom: the fitting page gives 496 × 350, a too-tall one is cut
    // to the 28 to 1040 band, a too-wide one to the full 1920, and an 816-wide window at 1500
    // slides left to 1104 instead of shrinking.
    const Case cases[] = {
        {"page that fits", WindowAt(100, 50), 300, 200, {}, panels, {100, 50, 596, 400}},
        {"taller than the work area", WindowAt(10, 10), 300, 2000, {}, panels, {10, 28, 506, 1040}},
        {"wider than the work area", WindowAt(300, 50), 5000, 200, {}, panels, {0, 50, 1920, 400}},
        {"wide enough to pass the right edge",
         WindowAt(1500, 50),
         800,
         200,
         {},
         panels,
         {1920 - 816, 50, 1920, 400}},
        {"enormous at 144 dpi",
         WindowAt(100, 100),
         30000000,
         30000000,
         {1.5, 1.5},
         panels,
         {0, 28, 1920, 1040}},
        {"enormous on the right-hand monitor",
         WindowAt(100, 100),
         30000000,
         30000000,
         {},
         right,
         {0, 28, 1920, 1040}},
    };
    // Both monitors give the same relative result; on screen the right-hand one is shifted by its
    // 1920 origin, and each lies inside its own work area.
    for (const Case& c : cases) {
        const Rect fitted =
            FitWindowRect(c.window, 600, 400, c.scrollWidth, c.scrollHeight, c.scale, c.monitor);
        EXPECT_EQ(fitted, c.expected) << c.name;
        const auto onScreen = ToScreen(fitted, c.monitor);
        ASSERT_TRUE(onScreen.has_value()) << c.name;
        EXPECT_GE(onScreen->left, c.monitor.workArea.left) << c.name;
        EXPECT_LE(onScreen->right, c.monitor.workArea.right) << c.name;
        EXPECT_GE(onScreen->top, c.monitor.workArea.top) << c.name;
        EXPECT_LE(onScreen->bottom, c.monitor.workArea.bottom) << c.name;
    }
}

TEST(FitWindowRect, SecondaryMonitorBelowIsMeasuredFromItsOwnTop) {
    // 950 pixels below the second monitor's top: the window would pass its work area.
    const Rect relative = WindowAt(20, 950);
    // The lower monitor's work area ends 2120 - 1080 = 1040 below its top, so top 950 with height
    // 350 moves to 690 and ends at 2120 on screen.
    const Rect fitted = FitWindowRect(relative, 600, 400, 300, 200, {}, kBelow);
    EXPECT_EQ(fitted.top, 1040 - 350);
    const auto onScreen = ToScreen(fitted, kBelow);
    ASSERT_TRUE(onScreen.has_value());
    EXPECT_EQ(onScreen->bottom, 2120);
    EXPECT_EQ(onScreen->left, 20);
}

TEST(ToScreen, RefusesARectangleOffItsMonitor) {
    // Entirely right of the monitor, or of zero width, gives nothing; a rectangle partly on it
    // comes back unchanged, this monitor starting at the origin.
    EXPECT_FALSE(ToScreen({2000, 10, 2400, 300}, kPrimary).has_value());
    EXPECT_FALSE(ToScreen({10, 10, 10, 300}, kPrimary).has_value()) << "empty rectangle";
    const auto partly = ToScreen({1900, 10, 2400, 300}, kPrimary);
    ASSERT_TRUE(partly.has_value());
    EXPECT_EQ(*partly, (Rect{1900, 10, 2400, 300}));
}

TEST(LiftedTooltipTop, LiftsOnlyByTheOverlap) {
    const Rect work = kPrimary.workArea;
    EXPECT_EQ(LiftedTooltipTop({100, 300, 600, 500}, work), 300) << "fits: stays";
    // A bottom of 1100 is 60 past 1040, so the top rises from 900 to 840; a tooltip taller than
    // the area rises to -160, with no clamp at the area's top.
    EXPECT_EQ(LiftedTooltipTop({100, 900, 600, 1100}, work), 840) << "60 pixels over";
    EXPECT_EQ(LiftedTooltipTop({100, 840, 600, 1040}, work), 840) << "touching the edge";
    EXPECT_EQ(LiftedTooltipTop({100, 500, 600, 1700}, work), -160) << "taller than the area";
}

}  // namespace
}  // namespace pricelet
