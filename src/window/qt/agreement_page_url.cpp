/*
 * Builds the address the agreement page is served at; AgreementPageUrl passes this program's
 * module path to AgreementPageUrlOf.
 */
#include "window/qt/agreement_page_url.h"

#include "common/paths.h"
#include "window/agreement_address.h"

namespace pricelet {

namespace {
constexpr const char* kAgreementPageNumber = "131";
}

QUrl AgreementPageUrlOf(const QString& programPath) {
    QUrl url;
    url.setScheme(QString::fromLatin1(kAgreementScheme.data(), kAgreementScheme.size()));
    // An empty authority, not none: the address reads "res:///path/131".
    url.setHost(QStringLiteral(""));
    // For a program path "/opt/p/app", the path becomes "/opt/p/app/" followed by the page number.
    url.setPath(programPath + QLatin1Char('/') + QLatin1String(kAgreementPageNumber));
    return url;
}

QUrl AgreementPageUrl() {
    return AgreementPageUrlOf(QString::fromStdString(ModulePath()));
}

}  // namespace pricelet
