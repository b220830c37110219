#pragma once
#include <QString>
#include <QStringList>

#include <vector>

namespace vtl {

// The program's filter lists, as text and pattern pairs separated by "|".
extern const char* const kOpenImageFilter;
extern const char* const kSaveImageFilter;

struct FileTypeFilter {
    QString text;          // "CompuServe Bitmap (GIF)"
    QStringList patterns;  // "*.gif"
};

// Splits a "text|patterns|text|patterns" list; patterns are separated by ";".
std::vector<FileTypeFilter> parseFileFilter(const QString& filter);

// The same list in QFileDialog's form: "text (*.a *.b)", texts kept as they are.
QStringList qtNameFilters(const QString& filter);

// The extension a file type gives a name: its first pattern's, dot included
// (".gif"); empty for "*" or "*.*".
QString filterExtension(const FileTypeFilter& type);

// A typed name with its extension replaced: cut at the first "." of the file
// name (folders in the typed path keep their dots) and `extension` appended.
QString replaceExtension(const QString& typedName, const QString& extension);

// Whether the file name part of a typed name has an extension.
bool hasExtension(const QString& typedName);

}  // namespace vtl
