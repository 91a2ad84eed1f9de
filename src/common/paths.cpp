/*
 * Joins and splits file names with std::filesystem::path as text only; neither function looks at
 * the disk, so the paths need not exist.
 */
#include "common/paths.h"

#include <filesystem>

namespace zuv {

namespace fs = std::filesystem;

std::string output_file(const std::string& folder, const std::string& file) {
    if (folder.empty()) return file;
    return (fs::path(folder) / fs::path(file)).string();
}

std::string folder_of(const std::string& file) {
    fs::path parent = fs::path(file).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace zuv
