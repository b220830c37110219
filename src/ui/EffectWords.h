#pragma once
#include <QString>

namespace vtl {

// The effects dialog's texts, by their entry in the image library's word table
// (124 entries per language). Entries the dialog does not use are empty.
QString effectWord(int entry);

// A group box caption: one blank before and after the text.
inline QString groupCaption(int entry) { return QLatin1Char(' ') + effectWord(entry) + QLatin1Char(' '); }

}  // namespace vtl
