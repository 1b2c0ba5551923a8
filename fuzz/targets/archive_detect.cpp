// Telling the archiver of a packet file from its bytes.

#include <cstddef>
#include <cstdint>

#include "external/archive_detect.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto& scratch = kelpo::fuzz::Scratch::get();
  scratch.fresh();
  scratch.write("DEMO.PKT", {reinterpret_cast<const char*>(data), size});
  kelpo::detect_archive(scratch.file("DEMO.PKT").c_str());
  scratch.fresh();
  return 0;
}
