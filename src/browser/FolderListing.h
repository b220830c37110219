#pragma once
#include <string>
#include <vector>

namespace vtl {

// The picture files of a folder, as the image browser lists them: ordinary
// files whose extension is a known picture format, in the file system's own
// enumeration order; folders and hidden files (a leading '.') are left out.
// Each is the folder joined with the file's name. A folder that cannot be
// read gives an empty list.
std::vector<std::string> listPictureFiles(const std::string& folder);

}  // namespace vtl
