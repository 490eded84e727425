/*
 * Links the page logic to a web page in this process. NavigatingPage announces each navigation. A
 * script injected into every main-frame document talks back over a web channel through PageBridge.
 * The link re-emits these signals as EngineLink's own, and its Load, RunScript, SetDiscarded and
 * Url calls go straight to the page.
 */
#include "window/qt/local_engine_link.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace pricelet {

namespace {
QString ReadResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // An unreadable resource gives an empty string, so the injected source then lacks that
        // part.
        return {};
    }
    return QString::fromUtf8(file.readAll());
}
}  // namespace

NavigatingPage::NavigatingPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {}

bool NavigatingPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    emit navigationStarting(url, isMainFrame);
    // No navigation is ever refused: links are kept from navigating by the pages
    // themselves.
    return true;
}

void PageBridge::report(const QString& message) {
    emit reported(message);
}

LocalEngineLink::LocalEngineLink(NavigatingPage* page, QObject* parent)
    : EngineLink(parent), page(page) {
    QWebEngineScript script;
    script.setName("pricelet-page-reporter");
    // Joined in this order so that the channel library is defined before the page script runs.
    script.setSourceCode(ReadResource(":/qtwebchannel/qwebchannel.js") + "\n" +
                         ReadResource(":/pricelet/page_script.js"));
    // Runs in every new document before the document's own scripts.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The script runs in the application world, apart from the page's scripts; the channel is set
    // on that same world below, so the script can reach it.
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);

    auto* channel = new QWebChannel(this);
    auto* bridge = new PageBridge(this);
    // The page script finds the bridge under this name.
    channel->registerObject("pricelet", bridge);
    page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);

    connect(bridge, &PageBridge::reported, this, &EngineLink::reported);
    connect(page, &QWebEnginePage::loadFinished, this, &EngineLink::loadFinished);
    connect(page, &NavigatingPage::navigationStarting, this, &EngineLink::navigationStarting);
}

void LocalEngineLink::Load(const QUrl& url) {
    page->load(url);
}

void LocalEngineLink::RunScript(const QString& script) {
    // Runs in the same world as the injected script, so it sees what that script defines.
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

void LocalEngineLink::SetDiscarded(bool discarded) {
    // Discarded lets the engine unload the page; Active brings it back.
    page->setLifecycleState(discarded ? QWebEnginePage::LifecycleState::Discarded
                                      : QWebEnginePage::LifecycleState::Active);
}

QUrl LocalEngineLink::Url() const {
    return page->url();
}

}  // namespace pricelet
