// File names joined as paths, so that an absolute job name or a folder
// without a trailing separator still names the file meant.
#pragma once

#include <string>

namespace zuv {

// The output file named by the header's path text and a job name with its
// extension: the two joined as paths (an absolute job name stands alone).
std::string output_file(const std::string& folder, const std::string& file);

// The folder that holds a file path ("." when the path has none).
std::string folder_of(const std::string& file);

}  // namespace zuv
