// A QWK reply file (BBSID.msg) read back into a reply index and its text files, and written
// out again from them, as re-editing an earlier reply packet does.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "packets/bluewave_records.h"
#include "packets/qwk_replies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  // The text files are written to the current directory.
  fuzz::InScratch in_scratch;
  auto& scratch = fuzz::Scratch::get();
  scratch.write("DEMO.msg", {reinterpret_cast<const char*>(data), size});
  InfHeader header;
  std::strcpy(header.login_name, "DEMO USER");
  std::strcpy(header.alias_name, "Demo");
  if (read_qwk_replies("DEMO.msg", "DEMO.rep", header, [](const char*) {}))
    write_qwk_replies("DEMO.rep", "DEMO.out", "DEMO");
  return 0;
}
