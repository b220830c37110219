// vistranel-icons: writes the program's icon as OUTDIR/NxN/apps/vistranel.png at
// every size of the icon theme, drawn from the program's own artwork, so the
// installed icons never drift from the one the windows show.

#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>

#include "app/Artwork.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vistranel-icons OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (const int size : vtl::artwork::kIconSizes) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        if (!QDir().mkpath(dir)) {
            std::fprintf(stderr, "vistranel-icons: cannot make %s\n", qPrintable(dir));
            return 1;
        }
        const QString file = dir + QStringLiteral("/vistranel.png");
        if (!vtl::artwork::programIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "vistranel-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
