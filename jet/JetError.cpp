#include "jet/JetError.h"

namespace jet {

JetError::JetError(JetErrc code, const std::string& file, const std::string& detail)
    : std::runtime_error(file.empty() ? detail : file + ": " + detail),
      code_(code),
      file_(file),
      detail_(detail) {}

void throwCorrupt(const std::string& file, const std::string& detail) {
    throw JetError(JetErrc::Corrupt, file, detail);
}

}  // namespace jet
