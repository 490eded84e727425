/*
 * Maps each icon id to an SVG resource and a list of sizes, and draws the SVG into transparent
 * square images. LoadIcon gathers every listed size into one QIcon so Qt can pick the closest.
 * RenderIcon draws a single image at the size the caller asks for.
 */
#include "window/qt/icon_library.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <vector>

#include "window/tray_backend.h"

namespace pricelet {

namespace {

struct IconSource {
    const char* file;
    std::vector<int> sizes;
};

// Picture and rendered sizes of each icon id.
bool SourceOf(int iconId, IconSource& source) {
    // An unknown id returns false, which gives a null QIcon or QImage to the caller.
    switch (iconId) {
        case kIconApp:
            source = {":/pricelet/icons/tray_unchanged.svg", {256, 96, 48, 32, 24, 16}};
            return true;
        case kIconTrayFell:
            source = {":/pricelet/icons/tray_fell.svg", {40, 20}};
            return true;
        case kIconTrayUnchanged:
            source = {":/pricelet/icons/tray_unchanged.svg", {16}};
            return true;
        case kIconTrayRose:
            source = {":/pricelet/icons/tray_rose.svg", {40, 20}};
            return true;
        case kIconBalloonFell:
            source = {":/pricelet/icons/balloon_fell.svg", {40, 32, 20}};
            return true;
        case kIconBalloonRose:
            source = {":/pricelet/icons/balloon_rose.svg", {40, 32, 20}};
            return true;
        case kIconBalloonNews:
            source = {":/pricelet/icons/balloon_news.svg", {48, 32, 16}};
            return true;
        default:
            return false;
    }
}

QImage Render(const char* file, int size) {
    // A missing or invalid SVG still yields a fully transparent image of the requested size.
    QSvgRenderer renderer{QString::fromLatin1(file)};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    return image;
}

}  // namespace

QIcon LoadIcon(int iconId) {
    IconSource source{};
    if (!SourceOf(iconId, source)) {
        return {};
    }
    QIcon icon;
    for (const int size : source.sizes) {
        // One pixmap per listed size; for example, kIconApp adds six, from 256 down to 16 pixels.
        icon.addPixmap(QPixmap::fromImage(Render(source.file, size)));
    }
    return icon;
}

QImage RenderIcon(int iconId, int size) {
    IconSource source{};
    if (!SourceOf(iconId, source)) {
        return {};
    }
    return Render(source.file, size);
}

}  // namespace pricelet
