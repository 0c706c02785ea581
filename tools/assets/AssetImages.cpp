/*
 * Makes the parent folders, then writes the picture, reporting failure on stderr.
 */
#include "AssetImages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "image/Image.h"
#include "image/ImageFile.h"

bool SaveAsset(const std::string& path, const TImage& image) {
    std::error_code ec;
    // ec is not checked: without the folder, the save below fails.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (SaveImageFile(path.c_str(), image)) return true;
    fprintf(stderr, "tavik-gen-assets: cannot write %s: %s\n", path.c_str(), strerror(errno));
    return false;
}
