// The ANSI renderer on an off-screen (scripted) screen. Input: one byte choosing the screen's
// rows, then the art. It is played as a file (blocks of 512 bytes) and again as texts (cut at
// NUL bytes, so sequences run on from one call into the next), and every line of it is
// stripped into plain text. The cursor must stay on the screen, and the plain text in its
// buffer.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "tui/ansi_renderer.h"
#include "tui/screen.h"
#include "tui/screen_script.h"

namespace {

void check_cursor() {
  int row = -1, col = -1;
  kelpo::get_cursor(&row, &col);
  if (row < 0 || row > kelpo::screen_last_row() || col < 0 || col > kelpo::screen_last_col())
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  if (size < 1) return 0;
  static const int kRows[] = {25, 25, 28, 43, 50, 60, 24, 30};
  start_scripted_screen("", kRows[data[0] & 7]);
  reset_ansi_renderer();
  const std::string art(reinterpret_cast<const char*>(data) + 1, size - 1);

  auto& scratch = fuzz::Scratch::get();
  scratch.fresh();
  scratch.write("art.ans", art);
  if (render_ansi_file(scratch.file("art.ans").c_str()) != 1) __builtin_trap();
  check_cursor();

  for (std::size_t at = 0; at <= art.size();) {
    const char* text = art.c_str() + at;
    const std::size_t length = std::strlen(text);
    if (render_ansi_text(text) != static_cast<int>(length)) __builtin_trap();
    check_cursor();
    at += length + 1;
  }

  // Lines as the new-files list gives them, into buffers of several sizes.
  for (std::size_t start = 0; start < art.size();) {
    std::size_t end = art.find('\n', start);
    if (end == std::string::npos) end = art.size();
    const std::string line = art.substr(start, end - start);
    for (std::size_t out_size : {std::size_t{1}, std::size_t{13}, std::size_t{513}}) {
      std::string out(out_size + 8, '\x7f');
      strip_ansi(line.c_str(), out.data(), out_size);
      if (std::memchr(out.data(), '\0', out_size) == nullptr) __builtin_trap();
      for (std::size_t i = out_size; i < out.size(); ++i)
        if (out[i] != '\x7f') __builtin_trap();
    }
    start = end + 1;
  }
  scratch.fresh();
  return 0;
}
