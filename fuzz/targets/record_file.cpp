// A folder's record file of either layout opened as the program opens it (finishing or
// dropping an interrupted pack, taking back records a killed run wrote, noting unsound ones),
// every record and its text read, some flagged deleted, one entry appended, the folder packed,
// and the folder closed and opened again. Input: one option byte, then the index file, the
// text file, the pack note and the pack's two scratch files, apart by the file separator.
//
// Option bits: 0 sent layout; 1 a pack note naming this folder (else the fourth part is the
// note); 2 append; 3 pack; 4-7 every how-many-th record is flagged deleted (0: none).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "storage/file_layer.h"
#include "storage/record_file.h"

namespace {

constexpr uint32_t kRecordsRead = 512;
constexpr int kTextRead = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  if (size < 1) return 0;
  const uint8_t options = data[0];
  const FolderLayout layout = (options & 1) ? FolderLayout::kSent : FolderLayout::kReceived;
  const RecordLayout& f = record_layout(layout);
  const auto parts = fuzz::split_files(data + 1, size - 1, 5);
  auto& scratch = fuzz::Scratch::get();
  scratch.fresh();
  const std::string name = scratch.file("folder");
  const auto put = [&](const std::string& file, std::string_view bytes) {
    scratch.write(file, bytes);
  };
  put(std::string("folder.") + f.index_extension, parts[0]);
  put(std::string("folder.") + f.text_extension, parts[1]);
  if (options & 2)
    put("$$$$$$$$.pak", name + "\n" + f.index_extension + "\n");
  else if (!parts[2].empty())
    put("$$$$$$$$.pak", parts[2]);
  if (!parts[3].empty()) put(std::string("$$$$$$$$.") + f.index_extension, parts[3]);
  if (!parts[4].empty()) put(std::string("$$$$$$$$.") + f.text_extension, parts[4]);

  {
    RecordFile rf(layout);
    if (!rf_open(rf, name)) {
      scratch.fresh();
      return 0;
    }
    const uint32_t count = rf.record_count();
    std::vector<char> text(kTextRead);
    for (uint32_t n = 0; n < count && n < kRecordsRead; ++n) {
      if (rf_read(rf, n) <= 0) continue;
      const int got = rf_read_text(rf, text.data(), kTextRead);
      if (got < 0 || static_cast<uint32_t>(got) > rf.text_length()) __builtin_trap();
    }
    if (rf_read(rf, count) != 0) __builtin_trap();

    const int every = options >> 4;
    for (uint32_t n = 0; every > 0 && n < count && n < kRecordsRead; n += every) {
      if (rf_read(rf, n) <= 0) continue;
      rf.set_deleted(!rf.deleted());
      if (!rf_update(rf, n)) __builtin_trap();
    }
    // An append may land on a stale record past the count and make the text file long enough
    // for the one behind it: the count after reopening is only compared without appends.
    bool appended = false;
    if (options & 4) {
      rf_read(rf, 0);
      if (rf_append(rf, "#! rnews 6\nBody.\n", "\n") && rf.record_count() != count + 1)
        __builtin_trap();
      appended = true;
    }
    if (options & 8) {
      const uint32_t before = rf.record_count();
      const PackResult packed = rf_pack(rf, scratch.path());
      if (!rf.is_open()) __builtin_trap();  // a pack always leaves the folder open
      if (packed.retained + packed.removed > before) __builtin_trap();
      if (packed.replaced && rf.record_count() != packed.retained) __builtin_trap();
    }
    // A folder closed cleanly opens again with the records it had.
    const uint32_t kept = rf.record_count();
    rf_close(rf);
    if (!rf_open(rf, name)) __builtin_trap();
    if (!appended && rf.record_count() != kept) __builtin_trap();
    rf_close(rf);
  }
  scratch.fresh();
  return 0;
}
