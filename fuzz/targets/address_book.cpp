// The address book as the program keeps it: every line split into its entry, the list shown
// on an off-screen (scripted) screen and searched, an entry picked, a captured entry added and
// the file sorted. Input: one option byte, then the address book, then a captured line (its
// name, address and remarks, apart by tabs).
//
// The file is replaced whole: after adding, its lines are the old ones and then the new; after
// sorting, the same lines in another order.
// Option bits: 0 the capture is an Internet address; 1 sort after adding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/scripted_screen.h"
#include "tui/screen_script.h"
#include "writer/address_book.h"
#include "writer/kept_text_file.h"

namespace {

constexpr int kLinesSplit = 2000;

std::vector<std::string> lines_of(const std::string& path) {
  std::string bytes;
  if (!kelpo::read_text_file(path, bytes)) __builtin_trap();
  return kelpo::text_file_lines(bytes);
}

// The captured line's three fields.
std::vector<std::string> capture_fields(std::string_view text) {
  std::vector<std::string> fields(3);
  std::size_t field = 0;
  for (const char c : text) {
    if (c == '\t' && field < 2) {
      ++field;
      continue;
    }
    // The capture form takes one line of printable text.
    if (static_cast<unsigned char>(c) >= ' ') fields[field] += c;
  }
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  if (size < 1) return 0;
  const uint8_t options = data[0];
  const auto parts = fuzz::split_files(data + 1, size - 1, 2);
  auto& scratch = fuzz::Scratch::get();
  scratch.fresh();
  scratch.write("address.bk", parts[0]);
  const std::string path = scratch.file("address.bk");

  {
    const std::vector<std::string> lines = lines_of(path);
    for (std::size_t i = 0; i < lines.size() && i < kLinesSplit; ++i) {
      const AddressEntry e = split_address_line(lines[i].c_str());
      if (e.name.size() > kAddressNameMax || e.fido_address.size() > kAddressFidoMax)
        __builtin_trap();
    }
  }

  AddressBook book;
  if (!book.load(path)) __builtin_trap();
  // Down the list, a search for "a" and the next hit, a page on, then Enter on that line.
  start_scripted_screen("<Down><Down>Sa<Enter>N<PgDn><End><Up><Enter>");
  try {
    book.pick();
  } catch (const ScriptEnded&) {
    // A window that wanted more keys than the script holds.
  }

  const std::vector<std::string> before = lines_of(path);
  const std::vector<std::string> capture = capture_fields(parts[1]);
  std::vector<std::string> added;
  if (!capture[2].empty()) added.push_back("*" + capture[2]);
  added.push_back(address_entry_line(capture[0], capture[1], options & 1));
  if (!book.add_lines(added)) __builtin_trap();
  std::vector<std::string> after = lines_of(path);
  std::vector<std::string> expected = before;
  expected.insert(expected.end(), added.begin(), added.end());
  if (after != expected) __builtin_trap();

  if (options & 2) {
    if (!book.sort_file()) __builtin_trap();
    std::vector<std::string> sorted = lines_of(path);
    std::sort(after.begin(), after.end());
    std::sort(sorted.begin(), sorted.end());
    if (sorted != after) __builtin_trap();
  }
  book.unload();
  scratch.fresh();
  return 0;
}
