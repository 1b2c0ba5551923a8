/*
 * Opens the GMime library and fills one constant table with its functions, looked up by name. The
 * macro must precede the include: with the redirects active, the member names used in load() would
 * be rewritten.
 */
#define KELPO_GMIME_LOADER
#include "packets/gmime_lazy.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "settings/fatal.h"

namespace kelpo::gmime_lazy {

namespace {

[[noreturn]] void cannot_load(const char* what) {
  leave_screen();
  std::printf("\nKelpo can not load the GMime 3 library (%s): %s\n", KELPO_GMIME_LIBRARY,
              what ? what : "unknown error");
  std::fflush(stdout);
  std::exit(1);
}

Functions load() {
  // Kept loaded for the rest of the run: GLib's types live as long as the process.
  void* library = dlopen(KELPO_GMIME_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  // dlerror() may return null, which cannot_load() prints as "unknown error".
  if (!library) cannot_load(dlerror());
  Functions f;
#define KELPO_GMIME_RESOLVE(name)                                     \
  f.name = reinterpret_cast<decltype(f.name)>(dlsym(library, #name)); \
  if (!f.name) cannot_load("no function " #name);
  KELPO_GMIME_FUNCTIONS(KELPO_GMIME_RESOLVE)
#undef KELPO_GMIME_RESOLVE
  return f;
}

}  // namespace

const Functions& functions() {
  // Initialised once, even when several threads make the first call together.
  static const Functions table = load();
  return table;
}

}  // namespace kelpo::gmime_lazy
