// The price alert's dialog: the limits, their currency, on or off, and the
// smallest move that pops a price balloon. Shown without a modal loop of its
// own, so the price watch's timer and balloons go on while it is open; the
// typed text is read by ReadAlertForm, which also words what it refuses.
#pragma once

#include <QDialog>
#include <functional>

#include "window/alert_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace pricelet {

class AlertDialog final : public QDialog {
    Q_OBJECT
  public:
    AlertDialog(const AlertDialogContent& content, std::function<void(const AlertSettings&)> save);

    // Enter or the save button: saves and closes what reads as settings,
    // otherwise says what is wrong and stays open.
    void accept() override;

  private:
    std::function<void(const AlertSettings&)> save;
    QCheckBox* enabled;
    QLineEdit* upper;
    QLineEdit* lower;
    QComboBox* currency;
    QLineEdit* minMove;
    QLabel* problem;
};

}  // namespace pricelet
