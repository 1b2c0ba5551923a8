// The settings file: loaded as at start-up, saved back into the same file and loaded again.

#include <cstddef>
#include <cstdint>

#include "external/archivers.h"
#include "fuzz_support.h"
#include "settings/config_record.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  static const bool quiet = [] {
    set_settings_message_hook([](const char*) {});
    return true;
  }();
  (void)quiet;
  auto& scratch = fuzz::Scratch::get();
  scratch.fresh();
  scratch.write("kelpo.ini", {reinterpret_cast<const char*>(data), size});
  const std::string path = scratch.file("kelpo.ini");
  ConfigRecord record = zeroed_config_record();
  if (load_settings(path, record) && save_settings(path, record)) {
    ConfigRecord again = zeroed_config_record();
    if (!load_settings(path, again)) __builtin_trap();  // what was saved must load
  }
  scratch.fresh();
  return 0;
}
