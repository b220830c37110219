#pragma once
#include <string>

namespace vtl {

// Whether the file at `path` opens through the DICOM reader: a name ending in
// ".dicom" (the original route), ".dcm" or ".dic" (case ignored), or a name
// without an extension whose bytes 128 to 131 are "DICM". Reads at most 132
// bytes, and only for names without an extension.
bool opensAsDicom(const std::string& path);

// The extension test alone (".dicom", ".dcm", ".dic", lower-cased).
bool isDicomExtension(const std::string& lowerExtension);

// A file without an extension with the DICOM marker at offset 128.
bool hasDicomMarker(const std::string& path);

}  // namespace vtl
