// OutputBuffer: buffered output to a stdio stream.
//
// Text is collected in a string and written in large blocks; a failed write
// (a full disk, a closed pipe) is an error, not silently lost output.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace kavro::jettool {

class OutputBuffer {
public:
    explicit OutputBuffer(std::FILE* stream) : stream_(stream) { buffer_.reserve(kBlock + 4096); }
    ~OutputBuffer();
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    std::string& text() { return buffer_; }  // append freely, then call maybeFlush()
    void maybeFlush() {
        if (buffer_.size() >= kBlock) flush();
    }
    OutputBuffer& operator<<(std::string_view s) {
        buffer_.append(s);
        maybeFlush();
        return *this;
    }
    void flush();  // throws std::runtime_error when the stream refuses the bytes

private:
    static constexpr size_t kBlock = 1 << 15;
    std::FILE* stream_;
    std::string buffer_;
};

}  // namespace kavro::jettool
