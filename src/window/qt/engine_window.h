// The program's one window, in the window process: the web view over its whole
// client area. It keeps right clicks and Ctrl+wheel zoom away from the page,
// lets neither Escape nor Enter close it, and passes the user's close on to the
// program, which decides between hiding and ending.
#pragma once

#include <QWidget>

class QWebEnginePage;
class QWebEngineView;

namespace pricelet {

class EngineWindow final : public QWidget {
    Q_OBJECT
  public:
    EngineWindow();

    // The web view over the whole window, showing `page`.
    void ShowPage(QWebEnginePage* page);
    // From now on a close closes.
    void AllowClose() { closing = true; }
    void BringToFront();

  signals:
    // The title-bar button or Alt+F4.
    void closeAsked();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWebEngineView* view = nullptr;
    bool closing = false;
};

}  // namespace pricelet
