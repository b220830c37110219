#include "app/Application.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QPalette>
#include <QPixmap>

#include "app/AppGlobals.h"
#include "app/Artwork.h"
#include "core/Color.h"

namespace vtl {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("vistranel"));
    setOrganizationName(QStringLiteral("Vistranel"));
    // The application title ("vistranel 1.0", vtl::applicationTitle()) is not made the display
    // name: Qt would append that to every window title, and each window shows its own caption.
    // The same icon the desktop entry names, drawn from the program's artwork.
    QIcon icon;
    for (const int size : artwork::kIconSizes) icon.addPixmap(QPixmap::fromImage(artwork::programIcon(size)));
    setWindowIcon(icon);
    setDesktopFileName(QStringLiteral("vistranel"));
    // The interface is Chinese throughout: Qt's own buttons and dialogs follow.
    if (qtTranslator_.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&qtTranslator_);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        app::showError(activeWindow(), QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void installPaletteColorResolver() {
    vtl::setSystemColorResolver([](int index) -> vtl::TColor {
        const QPalette pal = QApplication::palette();
        QColor c;
        switch (index) {
        case 5: c = pal.color(QPalette::Base); break;                 // window
        case 8: c = pal.color(QPalette::Text); break;                 // window text
        case 12: c = pal.color(QPalette::Dark); break;                // application workspace
        case 13: c = pal.color(QPalette::Highlight); break;
        case 14: c = pal.color(QPalette::HighlightedText); break;
        case 15: c = pal.color(QPalette::Button); break;              // button face
        case 16: c = pal.color(QPalette::Dark); break;                // button shadow
        case 17: c = pal.color(QPalette::Disabled, QPalette::Text); break;
        case 18: c = pal.color(QPalette::ButtonText); break;
        case 20: c = pal.color(QPalette::Light); break;               // button highlight
        case 24: c = pal.color(QPalette::ToolTipBase); break;         // info background
        default: c = pal.color(QPalette::Window); break;
        }
        return vtl::makeColor(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                              static_cast<std::uint8_t>(c.blue()));
    });
}

}  // namespace vtl
