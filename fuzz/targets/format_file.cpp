// The per-host format file: loaded, and every kind of section looked up.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "settings/formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  auto& scratch = fuzz::Scratch::get();
  scratch.fresh();
  scratch.write("kelpo.fmt", {reinterpret_cast<const char*>(data), size});
  load_formats(scratch.file("kelpo.fmt"));
  for (int kind = 0; kind < 4; ++kind) {
    const ReplyTemplate t = lookup_template("Demo User", "1", "DEMO", kind);
    // Each template text must end with a NUL inside its kTemplateTextSize bytes; one without it
    // traps.
    for (const auto& text : t.text)
      if (std::memchr(text, 0, kTemplateTextSize) == nullptr) __builtin_trap();
  }
  // Formats loaded for this input are dropped here, before the next run in the same process loads
  // its own.
  free_formats();
  scratch.fresh();
  return 0;
}
