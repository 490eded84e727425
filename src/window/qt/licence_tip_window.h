// The licence tooltip: a tooltip-style window that stays where the program puts
// it, with a heading, the information icon and the licence text.
#pragma once

#include <QFrame>

#include "window/tip_window.h"

class QLabel;

namespace pricelet {

class LicenceTipWindow final : public QFrame, public TipWindow {
    Q_OBJECT
  public:
    LicenceTipWindow(const QString& title, int maxWidth);

    void Activate(bool show) override;
    void TrackPosition(int x, int y) override;
    void UpdateText(const std::string& text) override;

  private:
    QLabel* body;
};

}  // namespace pricelet
