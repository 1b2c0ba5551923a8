#pragma once
// Internal checks: a failed condition prints the module's name and line and ends the program.

namespace kelpo {

[[noreturn]] void assertion_failed(const char* condition, const char* module, int line);

}  // namespace kelpo

// `module` is the short module name ("qbitmap", "u4ncpy", ...), not the source file's path.
#define KELPO_ASSERT(cond, module) \
  ((cond) ? (void)0 : ::kelpo::assertion_failed(#cond, module, __LINE__))
