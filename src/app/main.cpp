#include <QDir>
#include <cstdio>
#include <cstring>

#include "app/Application.h"
#include "app/Startup.h"
#include "app/UserFolders.h"

namespace {

// Prints the command line's text to `out`; the status to end with.
int print(const QString& text, FILE* out, int status) {
    std::fputs(text.toLocal8Bit().constData(), out);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // --help and --version answer without a display.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--version")) {
            const QStringList asked = {QString::fromLocal8Bit(argv[0]), QString::fromLocal8Bit(argv[i])};
            return print(vtl::app::parseCommandLine(asked).info, stdout, 0);
        }

    // 1. Application-wide settings before any window exists.
    vtl::TApplication application(argc, argv);
    // Qt has taken its own options (-platform, -style ...) out of argv by now.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const vtl::app::CommandLine line = vtl::app::parseCommandLine(arguments);
    if (!line.error.isEmpty()) return print(line.error, stderr, 1);
    // File names are made absolute above, before the user's folder becomes the current one.
    const QString folderError = vtl::app::enterUserFolder(vtl::app::userDataFolder());
    if (!folderError.isEmpty()) print(QStringLiteral("vistranel: %1\n").arg(folderError), stderr, 1);
    vtl::installPaletteColorResolver();
    return vtl::RunVistranel(3500, line.files);
}
