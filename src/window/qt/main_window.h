// The program's one window: the web view over its whole client area. It tells the
// user's close apart from a close request, keeps right clicks and Ctrl+wheel zoom
// away from the page, and drives the one-second timer.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

#include "window/window_host.h"

class QWebEngineView;

namespace pricelet {

class MainDialog;
class NavigatingPage;

class MainWindow final : public QWidget, public WindowHost {
    Q_OBJECT
  public:
    MainWindow();

    // The web view over the whole window, showing `page`; made when the page is
    // first needed, so that a window never shown costs no web engine.
    void ShowPage(NavigatingPage* page);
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
    QWebEngineView* View() const { return view; }
    bool Ending() const { return ending; }

    // Shown, and neither minimised nor taken away by the window manager (Show
    // Desktop): a tray click then brings the window back rather than hiding it.
    bool IsVisible() const override;
    void Show() override;
    void Hide() override;
    void BringToFront() override;
    void EndProgram() override;
    void StartTimer() override { timer.start(); }
    void StopTimer() override { timer.stop(); }
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& question) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Appear();

    QWebEngineView* view = nullptr;
    MainDialog* dialog = nullptr;
    std::function<bool()> beforeShow;
    std::function<void()> afterHide;
    QTimer timer;
    // A show waits for its page, at most until `pendingShow` runs out.
    bool showPending = false;
    QTimer pendingShow;
    bool frontWhenShown = false;
    bool ending = false;
};

}  // namespace pricelet
