/*
 * Builds the price alert dialog from an AlertDialogContent and hands settings that read correctly
 * to the save callback. The constructor fills each field with the form's current text. accept
 * gathers the fields back into an AlertForm and runs ReadAlertForm. It then either shows the
 * refusal in the red problem label or saves and closes. The currency box's index carries the
 * currency: index 0 is the market's and index 1 is yen, so the constructor and accept must keep
 * that order.
 */
#include "window/qt/alert_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pricelet {

namespace {

// A line edit prefilled with the form's raw text rather than a parsed number; ReadAlertForm does
// the parsing when the user saves.
QLineEdit* NumberField(const std::string& text, const char* name, const char* placeholder) {
    auto* field = new QLineEdit(QString::fromStdString(text));
    field->setObjectName(QLatin1String(name));
    field->setPlaceholderText(QString::fromUtf8(placeholder));
    return field;
}

}  // namespace

AlertDialog::AlertDialog(const AlertDialogContent& content,
                         std::function<void(const AlertSettings&)> saveAlert)
    : save(std::move(saveAlert)) {
    setWindowTitle(QStringLiteral("価格アラート - Pricelet"));
    const AlertForm& form = content.form;
    enabled = new QCheckBox(QStringLiteral("価格アラートを使う(&E)"));
    enabled->setObjectName(QStringLiteral("alertEnabled"));
    enabled->setChecked(form.enabled);
    upper = NumberField(form.upper, "alertUpper", "例: 5,500,000");
    lower = NumberField(form.lower, "alertLower", "例: 4,800,000");
    currency = new QComboBox;
    currency->setObjectName(QStringLiteral("alertCurrency"));
    const QString marketUnit = QString::fromStdString(content.marketUnit);
    // With no market unit the first entry still exists under a generic label, so index 0 keeps
    // meaning the market currency.
    currency->addItem(marketUnit.isEmpty() ? QStringLiteral("市場の通貨") : marketUnit);
    currency->addItem(QStringLiteral("円"));
    currency->setCurrentIndex(form.currency == AlertCurrency::kYen ? 1 : 0);
    minMove = NumberField(form.minMovePercent, "balloonMinMove", "0: 変動のたびに表示");
    problem = new QLabel;
    problem->setObjectName(QStringLiteral("alertProblem"));
    problem->setWordWrap(true);
    problem->setStyleSheet(QStringLiteral("color: #c00000;"));
    // Stays hidden until accept finds something ReadAlertForm refuses.
    problem->hide();

    auto* fields = new QFormLayout;
    fields->addRow(enabled);
    fields->addRow(QStringLiteral("上限(この価格以上で通知)(&U):"), upper);
    fields->addRow(QStringLiteral("下限(この価格以下で通知)(&L):"), lower);
    fields->addRow(QStringLiteral("価格の通貨(&C):"), currency);
    fields->addRow(QStringLiteral("価格バルーンを出す最小の変動幅(%)(&M):"), minMove);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("保存"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, this, &AlertDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AlertDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(problem);
    layout->addWidget(buttons);
}

void AlertDialog::accept() {
    AlertForm form;
    form.enabled = enabled->isChecked();
    form.upper = upper->text().toStdString();
    form.lower = lower->text().toStdString();
    form.currency = currency->currentIndex() == 1 ? AlertCurrency::kYen : AlertCurrency::kMarket;
    form.minMovePercent = minMove->text().toStdString();
    const AlertFormReading reading = ReadAlertForm(form);
    if (!reading.settings) {
        problem->setText(QString::fromStdString(reading.error));
        problem->show();
        return;
    }
    // Saved before the dialog closes; on a refusal neither happens and the typed text stays in
    // place for correction.
    save(*reading.settings);
    QDialog::accept();
}

}  // namespace pricelet
