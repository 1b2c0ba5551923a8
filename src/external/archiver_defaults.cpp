#include "external/archiver_defaults.h"

#include "platform/process.h"
#include "storage/file_layer.h"

// The project's data directory, fixed when the program is built.
#ifndef KELPO_DATA_DIR
#define KELPO_DATA_DIR "data"
#endif
// The unpacking tool built with the program.
#ifndef KELPO_UNPACK_TOOL
#define KELPO_UNPACK_TOOL "kelpo-unpack"
#endif

namespace kelpo {

namespace {

// The Debian archivers take other command lines than the DOS ones the program builds, so
// every archiver is reached through a small adapter script of ours (see data/archivers/).
// PAK and UC2 have no free archiver at all and stay undefined: the program then says so.
// The kinds libarchive reads (ZIP, LZH, RAR) are unpacked by our own tool on it, which
// decompresses at zlib's speed where unzip has its own slower inflate; the LZH and RAR keys
// serve packing too, which the tool refuses as the adapters do, there being no free packer.
// The unpacking adapters stay installed for users who name them.
constexpr const char* kAdapterLibrary = "kelpo-archive.sh";
constexpr const char* kUnpackTool = "kelpo-unpack";
constexpr const char* kAdapters[] = {"kelpo-zip", "kelpo-unzip", "kelpo-arc",
                                     "kelpo-arj", "kelpo-lzh",   "kelpo-rar"};

}  // namespace

std::vector<std::pair<std::string, std::string>> default_archiver_settings(
    const std::string& home) {
  return {
      {"default", "0"},
      {"ZIP", home + "kelpo-zip"},
      {"UNZIP", home + kUnpackTool},
      {"ARC", home + "kelpo-arc"},
      {"LZH", home + kUnpackTool},
      {"PAK", ""},
      {"ARJ", home + "kelpo-arj"},
      {"UC2", ""},
      {"RAR", home + kUnpackTool},
  };
}

bool install_archiver_adapters(const std::string& home) {
  const std::string source = std::string(KELPO_DATA_DIR) + "/archivers/";
  bool ok = true;
  auto install = [&](const char* name) {
    const std::string from = source + name;
    const std::string to = home + name;
    ok = file_copy(from.c_str(), to.c_str()) >= 0 && make_executable(to) && ok;
  };
  install(kAdapterLibrary);
  for (const char* name : kAdapters) install(name);
  const std::string tool = home + kUnpackTool;
  ok = file_copy(KELPO_UNPACK_TOOL, tool.c_str()) >= 0 && make_executable(tool) && ok;
  return ok;
}

}  // namespace kelpo
