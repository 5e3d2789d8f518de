// Which processes hold a file open: the process ids whose open file
// descriptors refer to the same file (device and inode) as `path`.
//
// Reads /proc; a process whose descriptors cannot be read (another user's,
// without the right to look) is not seen, so an empty answer means "no
// process this user can see". The calling process is included when it holds
// the file itself. Fails (std::runtime_error naming the file) only when the
// file itself cannot be examined.
#pragma once

#include <string>
#include <vector>

namespace kavro::os {

std::vector<int> processesHoldingFile(const std::string& path);

}  // namespace kavro::os
