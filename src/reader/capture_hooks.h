#pragma once
// The viewer's capture keys reach the writer (above the reader) through these hooks, which
// the shell installs at start-up: T takes a line of the message as a tagline, A captures the
// sender's address into the address book. Without a hook the key is not available yet.

#include <functional>

namespace kelpo {

class MessageViewer;

struct CaptureHooks {
  std::function<void(MessageViewer& viewer)> tagline;
  std::function<void(MessageViewer& viewer)> address;
};
void set_capture_hooks(CaptureHooks hooks);
const CaptureHooks& capture_hooks();

}  // namespace kelpo
