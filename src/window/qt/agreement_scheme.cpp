/*
 * Registers the agreement scheme with the web engine and serves under it the single page compiled
 * into the resources. RegisterAgreementScheme declares the scheme's path syntax and local flags.
 * AgreementSchemeHandler compares each requested path with the page path it was given and replies
 * with the resource's bytes.
 */
#include "window/qt/agreement_scheme.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace pricelet {

void RegisterAgreementScheme() {
    QWebEngineUrlScheme scheme{QByteArray(kAgreementScheme.data(), kAgreementScheme.size())};
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void AgreementSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    // Only the one page exists; every other address under the scheme is unknown.
    if (job->requestUrl().path() != pagePath) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QFile page(QStringLiteral(":/pricelet/agreement.html"));
    if (!page.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    // Parented to the job, so the buffer is deleted along with the job once the reply is done.
    auto* body = new QBuffer(job);
    body->setData(page.readAll());
    body->open(QIODevice::ReadOnly);
    job->reply("text/html;charset=UTF-8", body);
}

}  // namespace pricelet
