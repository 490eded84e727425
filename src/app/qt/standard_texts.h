// Qt's own texts (the standard buttons of message boxes: "はい", "いいえ", ...) in
// Japanese, whatever the user's locale: the rest of the program speaks only
// Japanese.
#pragma once

class QCoreApplication;
class QTranslator;

namespace pricelet {

// Loads Qt's Japanese translation into `translator` and installs it; false (with
// a line on standard error) when the translation is not installed.
bool InstallJapaneseStandardTexts(QCoreApplication& app, QTranslator& translator);

}  // namespace pricelet
