#include "external/archiver_defaults.h"

namespace kelpo {

std::vector<std::pair<std::string, std::string>> default_archiver_settings(const std::string&) {
  return {};
}

bool install_archiver_adapters(const std::string&) { return true; }

}  // namespace kelpo
