// The viewer's line splitter over a message text. The first two bytes choose the options
// (width, packet kind, modes, UTF-8); every line it returns must lie inside the text, in order,
// and fit the width.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/cell_text.h"
#include "reader/line_splitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  if (size < 2) return 0;
  SplitOptions options;
  options.width = data[0];
  options.packet_kind = data[1] & 3;
  options.message_mode = (data[1] & 4) != 0;
  options.header_block = (data[1] & 8) != 0;
  options.show_kludges = (data[1] & 16) != 0;
  options.utf8 = (data[1] & 32) != 0;
  const char* text = reinterpret_cast<const char*>(data) + 2;
  const std::size_t length = size - 2;

  const std::size_t start = shown_text_start(text, length, options.packet_kind);
  if (start > length) __builtin_trap();
  const SplitResult result = split_lines(text + start, length - start, options);
  std::size_t previous_end = 0;
  for (const LineEntry& line : result.lines) {
    const std::size_t end = static_cast<std::size_t>(line.start) + line.length;
    if (line.start < previous_end || end > length - start) __builtin_trap();
    // UTF-8 lines are as wide as their columns, however many bytes they take
    const std::size_t width =
        options.utf8 ? utf8_columns(std::string_view(text + start + line.start, line.length))
                     : line.length;
    if (options.width > 0 && width > static_cast<std::size_t>(options.width)) __builtin_trap();
    previous_end = end;
  }
  if (result.origin_address.size() >= static_cast<std::size_t>(kOriginAddressSize))
    __builtin_trap();
  return 0;
}
