// A reply index (which may come back in a packet) written out as the QWK reply file, with the
// texts it names, and that file read back. Input: the index, then the texts of "qwkmsg.1" and
// "qwkmsg.2", apart by the file separator.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "packets/bluewave_records.h"
#include "packets/qwk_replies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  const auto parts = fuzz::split_files(data, size, 3);
  // The texts are read from, and deleted in, the current directory.
  fuzz::InScratch in_scratch;
  auto& scratch = fuzz::Scratch::get();
  scratch.write("DEMO.upl", parts[0]);
  scratch.write("qwkmsg.1", parts[1]);
  scratch.write("qwkmsg.2", parts[2]);
  if (write_qwk_replies("DEMO.upl", "DEMO.msg", "DEMO")) {
    InfHeader header;
    std::strcpy(header.login_name, "DEMO USER");
    read_qwk_replies("DEMO.msg", "AGAIN.upl", header, [](const char*) {});
  }
  return 0;
}
