// The page port of a program that spends most of its life hidden: until the
// window is first shown there is no web engine at all. The market page is then
// fetched and held as parsed markup (HeldDocument), which answers the program's
// reads and keeps its writes; showing the window makes the engine, loads the
// same page in it and applies the kept writes, so the user sees the page as if
// it had been there all along. After the window has stayed hidden for a while,
// the engine's page is discarded (its renderer gives its memory back) and the
// document is held again from the page's last copy of its values.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <optional>
#include <string>

#include "market/http_fetch.h"
#include "window/held_document.h"
#include "window/page.h"
#include "window/qt/web_page.h"

namespace pricelet {

// Seconds a hidden window keeps its page before it is discarded, when set (for
// tests and the benchmarks, which cannot wait the default minutes).
inline constexpr const char* kHoldAfterVariable = "PRICELET_HOLD_AFTER_SECONDS";

class DeferredWebPage final : public PageSignals, public Page {
    Q_OBJECT
  public:
    // `makeEngine` makes the engine's page for the window when it is first
    // needed; the page it returns lives as long as the window. Market pages are
    // fetched through `http` while no engine shows them.
    DeferredWebPage(std::function<WebPage*()> makeEngine, HttpClient& http,
                    QObject* parent = nullptr);

    std::string CurrentUrl() const override;
    bool GetInputValue(const std::string& id, std::string& text) const override;
    void SetInputValue(const std::string& id, const std::string& text) override;
    void SetElementText(const std::string& id, const std::string& text) override;
    void SetElementHtml(const std::string& id, const std::string& html) override;
    bool GetNamedProperty(const std::string& id, const std::string& name,
                          std::string& text) const override;
    void Navigate(const std::string& url) override;
    void LoadAgreementPage() override;

    // The window is about to be shown: the engine shows the current document.
    void ShowInEngine();
    // The program hid the window: a page hidden for `holdAfter` (until the next
    // ShowInEngine) is discarded, also one still on its way back.
    void WindowHidden();
    // The engine is bringing a held document back and has not yet shown it.
    bool Restoring() const { return restoring; }
    void SetHoldAfter(std::chrono::milliseconds holdAfter) {
        holdTimer.setInterval(
            static_cast<int>(std::min<std::chrono::milliseconds::rep>(holdAfter.count(), INT_MAX)));
    }

    // Size of the shown document's body in CSS pixels; none while it is held.
    int ScrollWidth() const { return Shown() ? live->ScrollWidth() : 0; }
    int ScrollHeight() const { return Shown() ? live->ScrollHeight() : 0; }
    bool HasDocument() const { return Shown() && live->HasDocument(); }

  signals:
    // Besides PageSignals' (sent for whichever document is current): the held
    // document is shown again, with the program's writes applied. It is the
    // same document, so nothing of the program's own runs again.
    void restored();
    // A restore the vendor did not answer; it is tried again until it answers.
    void restoreFailed();

  private:
    // The engine answers for the document: none is held.
    bool Shown() const { return live != nullptr && !held; }
    WebPage& Engine();
    // A read of the document the program now sees, held or shown; a write to it,
    // and to the copy kept of a shown one.
    template <typename Read>
    bool ReadCurrent(Read read) const;
    template <typename Write>
    void WriteCurrent(Write write);
    void LoadHeld(unsigned navigation, const std::string& url);
    void OnLiveComplete(const QString& url);
    void HoldShownDocument();
    // The shown market page held from its last copy and what the user typed;
    // false, nothing changed, for any other document.
    bool HoldShownMarketPage();
    // The engine died: what it showed is held again, as after the hold time, to
    // be shown by a new one.
    void OnEngineLost();
    void Restore();
    // The held document is shown again, measured with the writes applied.
    void FinishRestore();
    void StopRestoring();

    std::function<WebPage*()> makeEngine;
    HttpClient& http;
    WebPage* live = nullptr;
    std::optional<HeldDocument> held;
    // The shown document as the program knows it: its values when it completed
    // and the program's writes since, to be held when the page is discarded.
    std::optional<HeldDocument> shownCopy;
    // The page a held navigation was asked for, kept when it failed: the engine
    // tries it again when the window is shown.
    std::string heldRequest;
    // Counts navigations asked while held, so a superseded one does nothing.
    unsigned heldNavigation = 0;
    bool heldNavigationPending = false;
    // The engine is loading the held document's address to show it again.
    bool restoring = false;
    // The engine shows the held document and has been given the program's
    // writes; the restore ends with the page's copy taken after them.
    bool settling = false;
    QTimer settleWait;
    bool discarded = false;
    QTimer holdTimer;
    // A restore the vendor did not answer is tried again: the held document
    // stays the program's page meanwhile, so the window stays a market page.
    QTimer restoreRetry;
    // The tab handle the user clicked last on the shown page: a page shown
    // again comes back on that tab.
    std::string lastTab;
};

}  // namespace pricelet
