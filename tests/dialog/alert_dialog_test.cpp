// The alert dialog in process: typed as a user types (full-width digits and
// commas among them), refused with its message, Enter saving and Escape not.
#include "window/qt/alert_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <optional>
#include <vector>

namespace pricelet {
namespace {

class AlertDialogTest : public ::testing::Test {
  protected:
    // A dialog opened on `content`, shown as the program shows it: no modal
    // loop of its own.
    void Open(const AlertDialogContent& content) {
        dialog = std::make_unique<AlertDialog>(
            content, [this](const AlertSettings& settings) { saved.push_back(settings); });
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    template <typename Widget>
    Widget* Field(const char* name) {
        auto* widget = dialog->findChild<Widget*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Replaces the text of field `name` as a user would: select it all, type.
    void Type(const char* name, const QString& text) {
        QLineEdit* field = Field<QLineEdit>(name);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        // Key by key, as an input method hands a full-width character over:
        // a key event that carries it as its text.
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    void Press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

    std::unique_ptr<AlertDialog> dialog;
    std::vector<AlertSettings> saved;
};

TEST_F(AlertDialogTest, TypedFullWidthValuesAreSavedOnceWithEnter) {
    AlertDialogContent content;
    content.marketUnit = "ドル";
    Open(content);
    EXPECT_EQ(Field<QComboBox>("alertCurrency")->itemText(0), QStringLiteral("ドル"));
    Field<QCheckBox>("alertEnabled")->setChecked(true);
    Field<QComboBox>("alertCurrency")->setCurrentIndex(1);
    Type("alertUpper", QStringLiteral("５，５００，０００"));
    Type("alertLower", QStringLiteral("4,800,000円"));
    Type("balloonMinMove", QStringLiteral("０．５"));
    Press(Qt::Key_Return);

    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], (AlertSettings{true, 5500000, 4800000, AlertCurrency::kYen, 0.5}));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(AlertDialogTest, ARefusedValueIsToldInTheDialogAndSavesNothing) {
    AlertDialogContent content;
    content.form = AlertFormOf({true, 40000, std::nullopt, AlertCurrency::kMarket, 0});
    Open(content);
    EXPECT_EQ(Field<QLineEdit>("alertUpper")->text(), QStringLiteral("40,000"));
    QLabel* problem = Field<QLabel>("alertProblem");
    EXPECT_FALSE(problem->isVisible());

    Type("alertUpper", QStringLiteral("４万ドル"));
    Press(Qt::Key_Return);
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(dialog->isVisible()) << "the user can mend what was refused";
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->text(),
              QStringLiteral("上限の価格は数字で入力してください(例: 5,500,000)。"));

    Type("alertUpper", QStringLiteral("４万"));
    Press(Qt::Key_Return);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].upper, 40000);
}

TEST_F(AlertDialogTest, EscapeLeavesEverythingAsItWas) {
    AlertDialogContent content;
    content.form = AlertFormOf({true, 40000, std::nullopt, AlertCurrency::kMarket, 0});
    Open(content);
    Type("alertUpper", QStringLiteral("50,000"));
    Press(Qt::Key_Escape);
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

}  // namespace
}  // namespace pricelet
