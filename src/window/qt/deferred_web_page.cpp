#include "window/qt/deferred_web_page.h"

#include "market/page_ids.h"
#include "window/agreement_address.h"

namespace pricelet {

namespace {
// A window hidden this long is not about to be shown again.
constexpr std::chrono::minutes kDefaultHoldAfter{5};
// A vendor that did not answer a restore (restarting, upgraded) is asked again
// this often, so the page is back soon after the server is.
constexpr int kRestoreRetryMs = 2000;
// A page that never sends its copy after the writes (one the page script does
// not run in) is shown without it after this long.
constexpr int kSettleWaitMs = 1000;
}  // namespace

DeferredWebPage::DeferredWebPage(std::function<WebPage*()> makeEngine, HttpClient& http,
                                 QObject* parent)
    : PageSignals(parent), makeEngine(std::move(makeEngine)), http(http) {
    holdTimer.setSingleShot(true);
    SetHoldAfter(kDefaultHoldAfter);
    connect(&holdTimer, &QTimer::timeout, this, &DeferredWebPage::HoldShownDocument);
    restoreRetry.setSingleShot(true);
    restoreRetry.setInterval(kRestoreRetryMs);
    connect(&restoreRetry, &QTimer::timeout, this, [this] {
        if (restoring) {
            Restore();
        }
    });
    settleWait.setSingleShot(true);
    settleWait.setInterval(kSettleWaitMs);
    connect(&settleWait, &QTimer::timeout, this, &DeferredWebPage::FinishRestore);
}

std::string DeferredWebPage::CurrentUrl() const {
    if (held) {
        return held->Url();
    }
    return live != nullptr ? live->CurrentUrl() : std::string();
}

template <typename Read>
bool DeferredWebPage::ReadCurrent(Read read) const {
    if (held) {
        return read(*held);
    }
    return live != nullptr && read(*live);
}

template <typename Write>
void DeferredWebPage::WriteCurrent(Write write) {
    if (held) {
        write(*held);
        if (settling) {
            write(*live);
        }
    } else if (live != nullptr) {
        write(*live);
        if (shownCopy) {
            write(*shownCopy);
        }
    }
}

bool DeferredWebPage::GetInputValue(const std::string& id, std::string& text) const {
    return ReadCurrent([&](const auto& page) { return page.GetInputValue(id, text); });
}

bool DeferredWebPage::GetNamedProperty(const std::string& id, const std::string& name,
                                       std::string& text) const {
    return ReadCurrent([&](const auto& page) { return page.GetNamedProperty(id, name, text); });
}

void DeferredWebPage::SetInputValue(const std::string& id, const std::string& text) {
    WriteCurrent([&](auto& page) { page.SetInputValue(id, text); });
}

void DeferredWebPage::SetElementText(const std::string& id, const std::string& text) {
    WriteCurrent([&](auto& page) { page.SetElementText(id, text); });
}

void DeferredWebPage::SetElementHtml(const std::string& id, const std::string& html) {
    WriteCurrent([&](auto& page) { page.SetElementHtml(id, html); });
}

WebPage& DeferredWebPage::Engine() {
    if (live == nullptr) {
        live = makeEngine();
        connect(live, &WebPage::beforeNavigate, this, [this](const QString& url, bool isMainFrame) {
            // A restore leaves nothing: the held document stays the program's
            // page until the engine shows it again.
            if (!restoring) {
                emit beforeNavigate(url, isMainFrame);
            }
        });
        connect(live, &WebPage::documentComplete, this, &DeferredWebPage::OnLiveComplete);
        connect(live, &WebPage::settled, this, &DeferredWebPage::FinishRestore);
        connect(live, &WebPage::engineLost, this, &DeferredWebPage::OnEngineLost);
        connect(live, &WebPage::pageEvent, this, [this](const PageEventReport& report) {
            if (!Shown()) {
                return;
            }
            if (report.kind == PageEvent::kClick && report.source &&
                report.source->id.starts_with(page_ids::kTabHandlePrefix)) {
                lastTab = report.source->id;
            }
            emit pageEvent(report);
        });
        connect(live, &WebPage::lateLayout, this, [this] {
            if (Shown()) {
                emit lateLayout();
            }
        });
    }
    if (discarded) {
        discarded = false;
        live->SetDiscarded(false);
    }
    return *live;
}

void DeferredWebPage::Navigate(const std::string& url) {
    if (live != nullptr) {
        // The held document, if any, answers until the new one has completed, as
        // a page being left does.
        StopRestoring();
        lastTab.clear();
        Engine().Navigate(url);
        return;
    }
    // As the engine does: the navigation starts once the caller has returned.
    const unsigned navigation = ++heldNavigation;
    heldNavigationPending = true;
    heldRequest = url;
    QTimer::singleShot(0, this, [this, navigation, url] { LoadHeld(navigation, url); });
}

void DeferredWebPage::LoadAgreementPage() {
    // The agreement is only ever shown, so it needs the engine at once.
    ++heldNavigation;
    heldNavigationPending = false;
    StopRestoring();
    lastTab.clear();
    Engine().LoadAgreementPage();
}

void DeferredWebPage::LoadHeld(unsigned navigation, const std::string& url) {
    if (navigation != heldNavigation || live != nullptr) {
        return;
    }
    heldNavigationPending = false;
    emit beforeNavigate(QString::fromStdString(url), true);
    // Held as the engine would show it: at the address the redirects led to,
    // so that showing it later loads the same document. Where the engine would
    // show its own error page there is nothing to read, and no market page.
    std::optional<HeldDocument> shown =
        HeldDocument::FromFetchedPage(http.FetchPage(url, kHttpTransferTimeoutMs));
    held = shown ? std::move(*shown) : HeldDocument::FromProperties(kErrorPageUrl, {});
    emit documentComplete(QString::fromStdString(held->Url()));
}

void DeferredWebPage::ShowInEngine() {
    holdTimer.stop();
    if (live != nullptr && !discarded) {
        // Shown already, or on its way.
        return;
    }
    if (heldNavigationPending || !held || held->Url() == kErrorPageUrl) {
        // Nothing held to show again: the engine loads what was asked last.
        ++heldNavigation;
        heldNavigationPending = false;
        StopRestoring();
        if (!heldRequest.empty()) {
            Engine().Navigate(heldRequest);
        }
        return;
    }
    restoring = true;
    Restore();
}

void DeferredWebPage::Restore() {
    Engine().Navigate(held->Url());
}

void DeferredWebPage::WindowHidden() {
    // A page on its way back is discarded as a shown one is: it may come back
    // while the window is hidden, or not at all while the vendor is away.
    if (live != nullptr && !discarded && (Shown() || restoring)) {
        holdTimer.start();
    }
}

void DeferredWebPage::OnLiveComplete(const QString& url) {
    if (!held) {
        shownCopy = HeldDocument::FromProperties(url.toStdString(), live->Snapshot().elements);
        emit documentComplete(url);
        return;
    }
    if (restoring && url.toStdString() == held->Url()) {
        // The same document again: what the program wrote while it was held is
        // applied, and nothing of the program's own runs again (no version
        // question, no settings reloaded over the held values).
        held->ApplyWritesTo(*live);
        if (!lastTab.empty()) {
            live->ClickElement(lastTab);
        }
        // The window appears fitted to the page as it will show: measured after
        // the writes and the tab, not as the markup loaded.
        settling = true;
        settleWait.start();
        live->Settle();
        return;
    }
    if (restoring && url == QLatin1String(kErrorPageUrl)) {
        // The vendor did not answer. The user had a market page all along and
        // the program keeps it: it goes on answering from the held document
        // until the engine can show it again.
        restoreRetry.start();
        emit restoreFailed();
        return;
    }
    // Another document (the page moved, or failed to load): the program takes it
    // as any completed navigation.
    held.reset();
    StopRestoring();
    lastTab.clear();
    shownCopy = HeldDocument::FromProperties(url.toStdString(), live->Snapshot().elements);
    emit documentComplete(url);
}

void DeferredWebPage::FinishRestore() {
    if (!settling) {
        return;
    }
    shownCopy = std::move(held);
    held.reset();
    StopRestoring();
    emit restored();
}

void DeferredWebPage::StopRestoring() {
    restoring = false;
    settling = false;
    restoreRetry.stop();
    settleWait.stop();
}

void DeferredWebPage::OnEngineLost() {
    if (discarded) {
        return;
    }
    holdTimer.stop();
    if (restoring) {
        StopRestoring();
    } else {
        const bool marketPageHeld = HoldShownMarketPage();
        if (!marketPageHeld && Shown() && IsAgreementAddress(live->CurrentUrl())) {
            // The agreement holds nothing: it is loaded again when the window is
            // shown, as the page a failed load leaves is asked again.
            heldRequest = live->CurrentUrl();
            heldNavigationPending = false;
        }
    }
    discarded = true;
}

void DeferredWebPage::HoldShownDocument() {
    if (restoring) {
        // Hidden again before the held document came back: it is still held, and
        // only the engine is given up again.
        StopRestoring();
        discarded = true;
        live->SetDiscarded(true);
        return;
    }
    if (HoldShownMarketPage()) {
        discarded = true;
        live->SetDiscarded(true);
    }
}

bool DeferredWebPage::HoldShownMarketPage() {
    // Only a market page is held: the agreement page and the engine's error page
    // are not left hidden, and hold nothing worth keeping.
    if (!Shown() || !shownCopy || !live->HasDocument() ||
        live->CurrentUrl().rfind("http", 0) != 0) {
        return false;
    }
    held = std::move(shownCopy);
    shownCopy.reset();
    held->TakeChangedValues(live->Snapshot().elements);
    return true;
}

}  // namespace pricelet
