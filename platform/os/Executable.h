// Where the running program lives.
//
// The control panel works relative to the folder that holds its executable,
// never the current working directory. This unit answers that folder from
// the kernel's own record of the running image (/proc/self/exe).
#pragma once

#include <string>

namespace kavro::os {

// Full path of the running executable, links resolved. Throws
// std::runtime_error naming /proc/self/exe when it cannot be read.
std::string executablePath();

// The folder part of a path, up to and including the last '/'; empty when
// the path holds no '/'.
std::string folderOf(const std::string& path);

}  // namespace kavro::os
