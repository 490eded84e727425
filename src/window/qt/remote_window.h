// The program's one window as the program sees it: the window itself lives in
// the window process, which shows it on request and tells how the desktop
// shows it. This side keeps what outlives a window process (where the window
// was, the show that waits for its page, the timer of its work) and asks the
// user its questions itself.
#pragma once

#include <QRect>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

#include "window/qt/due_timer.h"
#include "window/window_host.h"
#include "window/window_placement.h"
#include "window/window_protocol.h"

namespace pricelet {

class MainDialog;
class WindowLink;

// The window and its screen as the window process last reported them.
struct WindowView {
    bool visible = false;
    bool minimized = false;
    bool exposed = false;
    QRect frame;
    QRect client;
    QRect screen;
    QRect workArea;
    QString screenName;
    double dpiX = 96.0;
    double dpiY = 96.0;
};

class RemoteWindow final : public QObject, public WindowHost {
    Q_OBJECT
  public:
    explicit RemoteWindow(WindowLink& link);

    // Run before the window appears and after the program hides it. `beforeShow`
    // answers false while the page is still on its way: the window then appears
    // with it (PageReady), sized to it, or after a bounded wait without it.
    void SetVisibilityHooks(std::function<bool()> beforeShow, std::function<void()> afterHide) {
        this->beforeShow = std::move(beforeShow);
        this->afterHide = std::move(afterHide);
    }
    // The page the window waits for can be measured now, or will not come soon.
    void PageReady();
    // The dialog whose operations the window's events run; set once, before the
    // event loop starts.
    void SetDialog(MainDialog* dialog) { this->dialog = dialog; }
    bool Ending() const { return ending; }

    // Shown, as the program last asked, whether or not the desktop shows it yet.
    bool ShownOrShowing() const { return shown; }
    // How the desktop shows the window; nothing before a window process has told.
    const std::optional<WindowView>& View() const { return view; }
    // Moves and sizes the window: `frame` is its outer rectangle.
    void SetFrame(const Rect& frame);

    // Shown, and neither minimised nor taken away by the window manager (Show
    // Desktop): a tray click then brings the window back rather than hiding it.
    bool IsVisible() const override;
    void Show() override;
    void Hide() override;
    void BringToFront() override;
    void EndProgram() override;
    void StartTimer() override;
    void StopTimer() override;
    void DueTimeChanged() override;
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& question) override;

  signals:
    // No window process could be started for a show: the window program is
    // missing, or may not be run.
    void windowProgramMissing();
    // The window process refused a page's request to a listener on loopback
    // `port` that belongs to another user, `uid`, at `address`.
    void foreignListener(int port, const QString& address, unsigned uid);
    // The window process is of another build than the program (its file was
    // changed under the running program): only a restart of Pricelet helps.
    void windowProgramReplaced();

  private:
    void Appear();
    void OnMessage(const window_protocol::ToProgram& message);
    void OnStarted();
    void OnEnded();
    void WakeWhenDue();

    WindowLink& link;
    MainDialog* dialog = nullptr;
    std::function<bool()> beforeShow;
    std::function<void()> afterHide;
    DueTimer timer;
    bool timerStarted = false;
    std::optional<WindowView> view;
    bool shown = false;
    // A show waits for its page, at most until `pendingShow` runs out.
    bool showPending = false;
    QTimer pendingShow;
    bool frontWhenShown = false;
    bool ending = false;
};

}  // namespace pricelet
