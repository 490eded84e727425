#include "window/qt/web_page.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>

#include "window/page_copy_bounds.h"

namespace pricelet {

namespace {

// How long a loaded document may take to hand over its values.
constexpr int kSnapshotWaitMs = 3000;

// A text as a JavaScript string literal: JSON quoting escapes every character
// that could end the literal.
QString JsString(const std::string& text) {
    const QByteArray array =
        QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

std::optional<PageElement> ElementFrom(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    PageElement element;
    element.id = object.value("id").toString().toStdString();
    element.tagName = object.value("tag").toString().toStdString();
    if (object.value("href").isString()) {
        element.href = object.value("href").toString().toStdString();
    }
    return element;
}

bool SnapshotFrom(const QJsonObject& object, PageSnapshot& snapshot) {
    if (!object.value("url").isString() || !object.value("elements").isObject()) {
        return false;
    }
    PageSnapshot parsed;
    parsed.url = object.value("url").toString().toStdString();
    const QJsonObject elements = object.value("elements").toObject();
    // The page script sends no more than a copy holds; whatever sent more, the
    // copy, and the held page made from it, stays within the same bounds.
    PageCopyBudget budget;
    for (auto element = elements.begin(); element != elements.end(); ++element) {
        std::map<std::string, std::string> properties;
        const QJsonObject named = element.value().toObject();
        for (auto it = named.begin(); it != named.end(); ++it) {
            if (it.value().isString() && properties.size() < kMaxCopiedProperties) {
                properties[it.key().toStdString()] = it.value().toString().toStdString();
            }
        }
        const std::string id = element.key().toStdString();
        if (!budget.Take(id, properties)) {
            break;
        }
        parsed.elements.emplace(id, std::move(properties));
    }
    parsed.scrollWidth = object.value("scrollWidth").toInt();
    parsed.scrollHeight = object.value("scrollHeight").toInt();
    snapshot = std::move(parsed);
    return true;
}

}  // namespace

WebPage::WebPage(EngineLink* engine, QUrl agreementUrl, QObject* parent)
    : PageSignals(parent), engine(engine), agreementUrl(std::move(agreementUrl)) {
    connect(engine, &EngineLink::reported, this, &WebPage::OnReport);
    connect(engine, &EngineLink::loadFinished, this, &WebPage::OnLoadFinished);
    connect(engine, &EngineLink::navigationStarting, this, &WebPage::OnNavigationStarting);
    connect(engine, &EngineLink::lost, this, &WebPage::engineLost);
}

bool WebPage::GetInputValue(const std::string& id, std::string& text) const {
    return GetNamedProperty(id, "value", text);
}

bool WebPage::GetNamedProperty(const std::string& id, const std::string& name,
                               std::string& text) const {
    if (!HasDocument()) {
        return false;
    }
    return FindElementProperty(snapshot.elements, id, name, text);
}

void WebPage::SetInputValue(const std::string& id, const std::string& text) {
    if (!HasDocument()) {
        return;
    }
    // Always written: the user may have typed since the copy was taken. The page
    // then sends a fresh copy, so none sent before the write has the last word.
    WriteInPage(id, QStringLiteral("value"), JsString(text));
    const auto found = snapshot.elements.find(id);
    if (found != snapshot.elements.end() && found->second.count("value") != 0) {
        found->second["value"] = text;
    }
}

void WebPage::SetElementText(const std::string& id, const std::string& text) {
    // Always written, even when the program wrote the same text before: the
    // page's own script may have changed the cell since.
    if (!HasDocument()) {
        return;
    }
    WriteInPage(id, QStringLiteral("innerText"), JsString(text));
}

void WebPage::SetElementHtml(const std::string& id, const std::string& html) {
    if (!HasDocument()) {
        return;
    }
    WriteInPage(id, QStringLiteral("innerHTML"), JsString(html));
}

void WebPage::Navigate(const std::string& url) {
    // Writes made before the navigation belong to the page being left.
    SendWrites();
    engine->Load(QUrl(QString::fromStdString(url)));
}

void WebPage::LoadAgreementPage() {
    SendWrites();
    engine->Load(agreementUrl);
}

void WebPage::SetDiscarded(bool discarded) {
    SendWrites();
    engine->SetDiscarded(discarded);
}

void WebPage::ClickElement(const std::string& id) {
    // After the writes made before it, as the user's click would come.
    SendWrites();
    RunInPage(QStringLiteral("(function(e){if(e){e.click();}})(document.getElementById(%1))")
                  .arg(JsString(id)));
}

void WebPage::Settle() {
    SendWrites();
    RunInPage(QStringLiteral("if(window.__priceletSettle){window.__priceletSettle();}"));
}

void WebPage::RunInPage(const QString& script) {
    engine->RunScript(script);
}

void WebPage::WriteInPage(const std::string& id, const QString& property, const QString& literal) {
    if (pendingWrites.isEmpty()) {
        QTimer::singleShot(0, this, &WebPage::SendWrites);
    }
    pendingWrites.append(QStringLiteral("[%1,\"%2\",%3]").arg(JsString(id), property, literal));
}

void WebPage::SendWrites() {
    if (pendingWrites.isEmpty()) {
        return;
    }
    // A cell that already shows what is written is left alone, and only a write
    // that changed something asks the page for a fresh copy: the copy answers the
    // program's reads, its size included, until the page sends the next one.
    // Texts are compared with textContent, which needs no layout; a text that
    // innerText would split into lines never matches it and is always written.
    RunInPage(QStringLiteral("(function(w){var c=false;w.forEach(function(x){"
                             "var e=document.getElementById(x[0]);if(!e){return;}"
                             "var now=x[1]==='innerText'?e.textContent:e[x[1]];"
                             "if(now!==x[2]){e[x[1]]=x[2];c=true;}});"
                             "if(c&&window.__priceletWritten){window.__priceletWritten();}})([%1])")
                  .arg(pendingWrites.join(QLatin1Char(','))));
    pendingWrites.clear();
}

void WebPage::OnNavigationStarting(const QUrl& url, bool isMainFrame) {
    emit beforeNavigate(url.toString(), isMainFrame);
    if (!isMainFrame) {
        return;
    }
    SendWrites();
    // The page being left is gone for the program from here on: no events, no
    // reads, until the next document has completed.
    // Only the last few documents can still have messages on their way.
    if (std::find(oldDocuments.begin(), oldDocuments.end(), documentToken) == oldDocuments.end()) {
        oldDocuments.push_back(documentToken);
        if (oldDocuments.size() > kOldDocumentsKept) {
            oldDocuments.pop_front();
        }
    }
    currentUrl.clear();
    snapshot = {};
    loadFinished = false;
    snapshotComplete = false;
    completed = false;
    ++navigation;
}

void WebPage::OnLoadFinished(bool ok) {
    if (completed) {
        return;
    }
    loadFinished = true;
    if (!ok) {
        // The web engine's own error page: neither the agreement page nor a market
        // page, and nothing on it to read.
        snapshotComplete = true;
        snapshot = {};
        snapshot.url = kErrorPageUrl;
    }
    CompleteWhenReady();
    if (!completed) {
        // A document the page script cannot run in (a picture, plain text) still
        // completes, with nothing to read.
        const unsigned waitingFor = navigation;
        QTimer::singleShot(kSnapshotWaitMs, this, [this, waitingFor] {
            if (navigation == waitingFor && !completed) {
                CompleteWithoutSnapshot();
            }
        });
    }
}

void WebPage::OnReport(const QString& message) {
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8());
    if (!document.isObject()) {
        return;
    }
    const QJsonObject object = document.object();
    const std::string token = object.value("document").toString().toStdString();
    if (std::find(oldDocuments.begin(), oldDocuments.end(), token) != oldDocuments.end()) {
        return;
    }
    documentToken = token;
    PageSnapshot arrived;
    if (!SnapshotFrom(object.value("snapshot").toObject(), arrived)) {
        return;
    }
    const QString type = object.value("type").toString();
    if (type == "complete") {
        if (completed) {
            return;
        }
        snapshot = std::move(arrived);
        snapshotComplete = true;
        CompleteWhenReady();
        return;
    }
    if (!completed) {
        // Events reach the program only once their document has completed.
        return;
    }
    const bool resized = arrived.scrollWidth != snapshot.scrollWidth ||
                         arrived.scrollHeight != snapshot.scrollHeight;
    snapshot = std::move(arrived);
    if (type == "values") {
        return;
    }
    if (type == "settled") {
        emit settled();
        return;
    }
    // The program's writes land after it has fitted the window at completion;
    // one that changed the page's size is followed as a late layout is.
    if (type == "resize" || (type == "written" && resized)) {
        emit lateLayout();
        return;
    }
    if (type == "written") {
        return;
    }
    PageEventReport report;
    if (type == "click") {
        report.kind = PageEvent::kClick;
    } else if (type == "keydown") {
        report.kind = PageEvent::kKeyDown;
    } else if (type == "mousemove") {
        report.kind = PageEvent::kMouseMove;
    } else {
        return;
    }
    report.source = ElementFrom(object.value("source"));
    report.parent = ElementFrom(object.value("parent"));
    report.enterDown = object.value("enter").toBool();
    emit pageEvent(report);
}

void WebPage::CompleteWithoutSnapshot() {
    snapshot = {};
    snapshot.url = engine->Url().toString().toStdString();
    snapshotComplete = true;
    CompleteWhenReady();
}

void WebPage::CompleteWhenReady() {
    if (completed || !loadFinished || !snapshotComplete) {
        return;
    }
    completed = true;
    currentUrl = snapshot.url;
    emit documentComplete(QString::fromStdString(currentUrl));
}

}  // namespace pricelet
