// What the engine asks of its window and of the desktop around it.
#pragma once

#include <string>

namespace pricelet {

class WindowHost {
  public:
    virtual ~WindowHost() = default;

    virtual bool IsVisible() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void BringToFront() = 0;
    // Ends the program: the window is destroyed (settings are saved on the way by
    // the engine's own destroy handling) and the event loop returns.
    virtual void EndProgram() = 0;

    // The window's timer: once started, it wakes the dialog (OnTimer) each time
    // the dialog's work is due (MsUntilDue), and not in between.
    virtual void StartTimer() = 0;
    virtual void StopTimer() = 0;
    // The work may be due sooner than the timer was set for.
    virtual void DueTimeChanged() = 0;

    // Modal boxes with the application's name as caption; timer ticks go on while
    // they are open.
    virtual void ShowMessage(const std::string& text) = 0;
    virtual bool AskYesNo(const std::string& question) = 0;
};

}  // namespace pricelet
