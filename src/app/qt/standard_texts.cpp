/*
 * Loads qtbase_ja from Qt's own translations folder into the caller's translator and installs it.
 * The application keeps only the translator's address, so the translator must live as long as it
 * stays installed.
 */
#include "app/qt/standard_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

namespace pricelet {

bool InstallJapaneseStandardTexts(QCoreApplication& app, QTranslator& translator) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator.load(QStringLiteral("qtbase_ja"), folder)) {
        std::fprintf(stderr,
                     "pricelet: Qt's Japanese texts (qtbase_ja.qm, Debian package "
                     "qt6-translations-l10n) are not in %s; standard buttons show in English\n",
                     qPrintable(folder));
        return false;
    }
    return app.installTranslator(&translator);
}

}  // namespace pricelet
