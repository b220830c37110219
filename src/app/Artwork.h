#pragma once
#include <QImage>

namespace vtl {

// The program's pictures, drawn once at start-up instead of shipped as files.
namespace artwork {

QImage splashLogo();      // 465 x 415, the splash screen
QImage fileMenuBars();    // 30 x 200, black = transparent (iBars5)
QImage clientTile();      // 600 x 500, the empty client area (Image2)
QImage aboutPicture();    // 97 x 96, left of the About box (Image1)
QImage aboutLogo();       // 449 x 59, along the About box's bottom edge (ImgLogo)
// The program's icon, size x size with a transparent ground: the microscope field
// of the About box's picture. Small sizes draw fewer, larger cells so they stay legible.
QImage programIcon(int size);
// The icon at the sizes of the desktop's icon theme.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace artwork

}  // namespace vtl
