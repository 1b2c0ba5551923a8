#pragma once
// The archiver commands a new program home starts with, and the adapter scripts they name.

#include <string>
#include <utility>
#include <vector>

namespace kelpo {

// [archiver] keys and values for a default kelpo.ini in `home` (which ends in '/').
std::vector<std::pair<std::string, std::string>> default_archiver_settings(const std::string& home);

// Copies the adapter scripts and the unpacking tool into `home`; true on success. Existing
// copies are refreshed.
bool install_archiver_adapters(const std::string& home);

}  // namespace kelpo
