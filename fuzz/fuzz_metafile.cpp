// libFuzzer target for one metafile player (WMF or EMF), chosen at build time
// by VTL_FUZZ_READER: any input must draw or fail with ImageError, within the
// drawing budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "core/ImageError.h"
#include "imagefiles/gui/Metafile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Text records need fonts, and fonts need the application; no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    // Fontconfig fills its caches on the first text drawn; do that here, not
    // inside an input, where the leak check would count the caches.
    QImage canvas(16, 16, QImage::Format_RGB32);
    QPainter painter(&canvas);
    painter.drawText(0, 12, QStringLiteral("Ag"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const vtl::TImageBuffer img = vtl::VTL_FUZZ_READER(vtl::ByteView(data, size), {});
        (void)img;
    } catch (const vtl::ImageError&) {
    }
    return 0;
}
