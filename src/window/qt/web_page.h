// The page port over Qt's web view. The injected page script reports the user's
// events and a copy of the elements' properties, sent again after every edit;
// reads answer from that copy at once, writes go to the document in order.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "window/page.h"

#include "window/qt/engine_link.h"

namespace pricelet {

// A page event as the engine wants it: what happened, on which element, and its
// parent (for a click on an image inside a link).
struct PageEventReport {
    PageEvent kind = PageEvent::kClick;
    std::optional<PageElement> source;
    std::optional<PageElement> parent;
    bool enterDown = false;
};

// The copy of the document that the page script sends with every message: for
// each element id, the element's value and the properties its attributes stand
// for, by name.
struct PageSnapshot {
    std::string url;
    ElementProperties elements;
    int scrollWidth = 0;
    int scrollHeight = 0;
};

// The address the program sees while the web engine shows its own error page.
inline constexpr const char* kErrorPageUrl = "chrome-error://chromewebdata/";

// What a document shown in the window tells the program: sent by the engine's
// page and by the page that stands in for it until there is an engine.
class PageSignals : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

  signals:
    // Before the window leaves its page (main frame or a frame inside it); the
    // page being left is still readable.
    void beforeNavigate(const QString& url, bool isMainFrame);
    // A document has loaded and its values have arrived.
    void documentComplete(const QString& url);
    void pageEvent(const pricelet::PageEventReport& report);
    // The completed document's body changed its size shortly after loading, or
    // when the program wrote into it.
    void lateLayout();
};

class WebPage final : public PageSignals, public Page {
    Q_OBJECT
  public:
    // `engine` outlives the page; `agreementUrl` is the address under which the
    // compiled-in agreement page is served.
    WebPage(EngineLink* engine, QUrl agreementUrl, QObject* parent = nullptr);

    std::string CurrentUrl() const override { return currentUrl; }
    bool GetInputValue(const std::string& id, std::string& text) const override;
    void SetInputValue(const std::string& id, const std::string& text) override;
    void SetElementText(const std::string& id, const std::string& text) override;
    void SetElementHtml(const std::string& id, const std::string& html) override;
    bool GetNamedProperty(const std::string& id, const std::string& name,
                          std::string& text) const override;
    void Navigate(const std::string& url) override;
    void LoadAgreementPage() override;

    // Size of the document's body in CSS pixels, from the latest copy.
    int ScrollWidth() const { return snapshot.scrollWidth; }
    int ScrollHeight() const { return snapshot.scrollHeight; }
    bool HasDocument() const { return !currentUrl.empty(); }
    // The latest copy of the document's values.
    const PageSnapshot& Snapshot() const { return snapshot; }
    // A discarded page gives its renderer back; it is loaded again to be shown.
    void SetDiscarded(bool discarded);
    // Clicks the element `id` as the page's own script would: the page reacts
    // (a tab opens), the program hears nothing of it.
    void ClickElement(const std::string& id);
    // Asks the page for a copy taken after everything written and clicked so
    // far has taken effect; `settled` follows with it.
    void Settle();

  signals:
    void settled();
    // The engine went away unasked: the document is gone with it.
    void engineLost();

  private:
    void OnReport(const QString& message);
    void OnLoadFinished(bool ok);
    void OnNavigationStarting(const QUrl& url, bool isMainFrame);
    void CompleteWhenReady();
    void CompleteWithoutSnapshot();
    void RunInPage(const QString& script);
    // Sets `property` of the element `id` to the JavaScript literal `literal`.
    // Writes are gathered and sent to the page together once the handler that
    // made them has returned, or before the page is left.
    void WriteInPage(const std::string& id, const QString& property, const QString& literal);
    void SendWrites();

    EngineLink* engine;
    // "[id,property,value]" array elements, in the order they were written.
    QStringList pendingWrites;
    QUrl agreementUrl;
    std::string currentUrl;
    PageSnapshot snapshot;
    bool loadFinished = false;
    bool snapshotComplete = false;
    bool completed = false;
    // Counts main-frame navigations, so a late fallback of a page already left
    // does nothing.
    unsigned navigation = 0;
    // Messages of documents already left are stale and dropped. A message comes
    // at most a moment after its document was left, so the tokens of the last
    // few are enough, however many navigations a page makes.
    static constexpr std::size_t kOldDocumentsKept = 16;
    std::string documentToken;
    std::deque<std::string> oldDocuments;
};

}  // namespace pricelet
