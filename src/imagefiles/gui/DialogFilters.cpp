/*
 * Turns the program's "|"-separated filter strings into text and pattern pairs, then into
 * QFileDialog name filters, and derives and applies file extensions for names the user types.
 * parseFileFilter is the base the other functions build on; filterExtension works on one parsed
 * entry, while replaceExtension and hasExtension only look past the last "/" of a typed name.
 */
#include "imagefiles/gui/DialogFilters.h"

namespace vtl {

const char* const kOpenImageFilter =
    "All graphics|*.jpg;*.jpeg;*.gif;*.tif;*.tiff;*.pcx;*.png;*.bmp;*.wmf;*.emf;*.ico;*.cur;*.avi;*.dicom;*.dcm;*.dic|"
    "JPEG Bitmap (JPG;JPEG)|*.jpg;*.jpeg|CompuServe Bitmap (GIF)|*.gif|TIFF Bitmap (TIF;TIFF)|*.tif;*.tiff|"
    "PaintBrush (PCX)|*.pcx|Portable Network Graphics (PNG)|*.png|Windows Bitmap (BMP)|*.bmp|"
    "OS/2 Bitmap (BMP)|*.bmp|Enhanced Windows Metafile (EMF)|*.emf|Windows Metafile (WMF)|*.wmf|"
    "Icon resource (ICO)|*.ico|Cursor Resource (CUR)|*.cur|Video for Windows (AVI)|*.avi|"
    "DICOM 3.0 file format(DICOM)|*.dicom;*.dcm;*.dic|All files|*";

const char* const kSaveImageFilter =
    "JPEG Bitmap (JPG)|*.jpg|CompuServe Bitmap (GIF)|*.gif|TIFF Bitmap (TIF)|*.tif|PaintBrush (PCX)|*.pcx|"
    "Portable Network Graphics (PNG)|*.png|Windows Bitmap (BMP)|*.bmp|OS/2 Bitmap (BMP)|*.bmp|"
    "DICOM 3.0 file format(DICOM)|*.dicom";

std::vector<FileTypeFilter> parseFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    std::vector<FileTypeFilter> out;
    // Fields are taken two at a time, so a trailing text with no pattern field is dropped:
    // "A|*.a|B" gives one entry. Empty patterns from ";;" are skipped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out.push_back({parts[i], parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)});
    return out;
}

QStringList qtNameFilters(const QString& filter) {
    QStringList out;
    for (const FileTypeFilter& f : parseFileFilter(filter))
        out << f.text + QStringLiteral(" (") + f.patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    return out;
}

QString filterExtension(const FileTypeFilter& type) {
    if (type.patterns.isEmpty()) return {};
    const QString& p = type.patterns.first();
    const qsizetype dot = p.indexOf(QLatin1Char('.'));
    if (dot < 0) return {};
    // Everything from the first dot of the first pattern, dot included: "*.tif" gives ".tif". "*"
    // has no dot, and "*.*" or a wildcard after the dot gives an empty extension.
    const QString ext = p.mid(dot);
    if (ext == QLatin1String(".*") || ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?'))) return {};
    return ext;
}

namespace {

// Only "/" counts as a separator; without one, lastIndexOf gives -1, so the name starts at 0.
qsizetype nameStart(const QString& typed) { return typed.lastIndexOf(QLatin1Char('/')) + 1; }

}  // namespace

QString replaceExtension(const QString& typedName, const QString& extension) {
    const qsizetype start = nameStart(typedName);
    // Example: "a.b/pic.old.png" with ".gif": the name starts at 4, its first dot is at 7, and the
    // result is "a.b/pic.gif".
    const qsizetype dot = typedName.indexOf(QLatin1Char('.'), start);
    return (dot < 0 ? typedName : typedName.left(dot)) + extension;
}

bool hasExtension(const QString& typedName) {
    return typedName.indexOf(QLatin1Char('.'), nameStart(typedName)) >= 0;
}

}  // namespace vtl
