// messages.dat of a QWK packet indexed into NAME.fti and NAME.mix, as opening a packet does.
// The first two bytes give the header's message limit, so both the limited and the unlimited
// indexing run.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "packets/bluewave_records.h"
#include "packets/qwk_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  if (size < 2) return 0;
  InfHeader header;
  header.total_messages = get_le16(data);
  std::strcpy(header.login_name, "DEMO USER");
  auto& scratch = fuzz::Scratch::get();
  scratch.fresh();
  scratch.write("messages.dat", {reinterpret_cast<const char*>(data) + 2, size - 2});
  index_messages_dat(scratch.file("messages.dat").c_str(), scratch.file("Q").c_str(), header, {},
                     [](const char*) {});
  scratch.fresh();
  return 0;
}
