// The address the compiled-in agreement page is shown at: "res://" and the
// program file's path, then the page's number, as the program has always named
// it (the window process serves it under the program's name, not its own).
#pragma once

#include <QString>
#include <QUrl>

namespace pricelet {

QUrl AgreementPageUrlOf(const QString& programPath);
// Of this program.
QUrl AgreementPageUrl();

}  // namespace pricelet
