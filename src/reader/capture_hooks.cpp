#include "reader/capture_hooks.h"

namespace kelpo {

namespace {

// Made on first use: the hooks may be installed from another file's static initialiser.
CaptureHooks& installed() {
  static CaptureHooks hooks;
  return hooks;
}

}  // namespace

void set_capture_hooks(CaptureHooks hooks) {
  installed() = std::move(hooks);
}

const CaptureHooks& capture_hooks() {
  return installed();
}

}  // namespace kelpo
