#include "tools/kavro-jet/OutputBuffer.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kavro::jettool {

OutputBuffer::~OutputBuffer() {
    if (buffer_.empty()) return;
    std::fwrite(buffer_.data(), 1, buffer_.size(), stream_);
    std::fflush(stream_);
}

void OutputBuffer::flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size()) {
        buffer_.clear();
        throw std::runtime_error(std::string("cannot write the output: ") + std::strerror(errno));
    }
    buffer_.clear();
    if (std::fflush(stream_) != 0)
        throw std::runtime_error(std::string("cannot write the output: ") + std::strerror(errno));
}

}  // namespace kavro::jettool
