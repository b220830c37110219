#include "browser/FolderListing.h"

#include "imagefiles/Codec.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace vtl {

std::vector<std::string> listPictureFiles(const std::string& folder) {
    std::vector<std::string> out;
    if (folder.empty()) return out;
    // readdir gives the file system's order; std::filesystem would too, but
    // reports errors midway that we treat as the end of the folder anyway.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), &closedir);
    if (!dir) return out;
    const std::string prefix = folder.back() == '/' ? folder : folder + '/';
    while (const dirent* e = readdir(dir.get())) {
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;
        if (!isKnownPictureFile(name)) continue;
        std::string path = prefix + name;
        // d_type is not filled on every file system; stat decides then.
        if (e->d_type != DT_REG) {
            struct stat st{};
            if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        }
        out.push_back(std::move(path));
    }
    return out;
}

}  // namespace vtl
