/*
 * A tooltip-style frame that takes no focus and holds an information icon, a bold heading and a
 * plain-text body that wraps. The owner shows or hides it with Activate, places it with
 * TrackPosition and fills it with UpdateText, which also sizes the body so that only lines too
 * long for the window's limit wrap.
 */
#include "window/qt/licence_tip_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace pricelet {

namespace {
constexpr int kIconSize = 16;
}

LicenceTipWindow::LicenceTipWindow(const QString& title, int maxWidth)
    : QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      body(new QLabel(this)) {
    setObjectName(QStringLiteral("licenceTip"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMaximumWidth(maxWidth);
    setAutoFillBackground(true);
    // Auto-fill is on, so this palette's background colour paints the whole frame behind the
    // labels.
    setPalette(QPalette(QColor(0xff, 0xff, 0xe1)));

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(kIconSize));
    auto* heading = new QLabel(title, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(heading, 1);

    // Plain text, so the body shows any markup characters in the licence exactly as written.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->addLayout(top);
    layout->addWidget(body);
}

void LicenceTipWindow::Activate(bool show) {
    setVisible(show);
}

void LicenceTipWindow::TrackPosition(int x, int y) {
    move(x, y);
}

void LicenceTipWindow::UpdateText(const std::string& text) {
    const QString shown = QString::fromStdString(text);
    body->setText(shown);
    // As wide as the longest line needs, up to the window's limit; only lines
    // beyond it wrap.
    int widest = 0;
    const QFontMetrics metrics(body->font());
    for (const QString& line : shown.split(QLatin1Char('\n'))) {
        // Trimmed, so leading and trailing spaces do not widen the body.
        widest = std::max(widest, metrics.horizontalAdvance(line.trimmed()));
    }
    const QMargins margins = layout()->contentsMargins();
    // For example, with maxWidth 300 and margins of 6 left and 6 right, a widest line of 200 gives
    // min(202, 286) = 202 and nothing wraps, while a widest line of 400 gives 286 and that line
    // wraps.
    body->setFixedWidth(
        std::min(widest + 2, maximumWidth() - margins.left() - margins.right() - 2));
    // Refits the frame around the body's new fixed width and its wrapped height.
    adjustSize();
}

}  // namespace pricelet
