// The program's one window: the web view over its whole client area. It tells the
// user's close apart from a close request, keeps right clicks and Ctrl+wheel zoom
// away from the page, and drives the one-second timer.
#pragma once

#include <QTimer>
#include <QWidget>

#include "window/window_host.h"

class QWebEngineView;

namespace pricelet {

class MainDialog;
class NavigatingPage;

class MainWindow final : public QWidget, public WindowHost {
    Q_OBJECT
  public:
    explicit MainWindow(NavigatingPage* page);

    // The dialog whose operations the window's events run; set once, before the
    // event loop starts.
    void SetDialog(MainDialog* dialog) { this->dialog = dialog; }
    QWebEngineView* View() const { return view; }
    bool Ending() const { return ending; }

    // Shown, and neither minimised nor taken away by the window manager (Show
    // Desktop): a tray click then brings the window back rather than hiding it.
    bool IsVisible() const override;
    void Show() override;
    void Hide() override { hide(); }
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
    QWebEngineView* view;
    MainDialog* dialog = nullptr;
    QTimer timer;
    bool ending = false;
};

}  // namespace pricelet
