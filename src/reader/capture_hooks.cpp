#include "reader/capture_hooks.h"

namespace kelpo {

namespace {
CaptureHooks installed;
}  // namespace

void set_capture_hooks(CaptureHooks hooks) {
  installed = std::move(hooks);
}

const CaptureHooks& capture_hooks() {
  return installed;
}

}  // namespace kelpo
