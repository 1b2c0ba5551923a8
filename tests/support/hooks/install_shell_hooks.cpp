// Test binaries run the windows of the lower layers without start-up: the shell's hooks are
// installed before any test, as start-up installs them in the program.

#include "shell/install_hooks.h"

namespace {

const bool installed = [] {
  kelpo::install_shell_hooks();
  return true;
}();

}  // namespace
