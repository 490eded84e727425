// The program's pictures, drawn as SVG and rendered at the sizes each use needs.
#pragma once

#include <QIcon>
#include <QImage>

namespace pricelet {

// The icon with resource id `iconId` (see tray_backend.h); a null icon for an
// unknown id.
QIcon LoadIcon(int iconId);

// One image of the icon at `size` × `size` pixels, for desktops that take pixels
// rather than icons.
QImage RenderIcon(int iconId, int size);

}  // namespace pricelet
