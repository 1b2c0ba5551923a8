#pragma once
// Hands the layers below the shell what they reach of it (the status bar, help, the quick
// menu, the command interpreter, the frame, the host visit's part of opening a packet).

namespace kelpo {

void install_shell_hooks();

}  // namespace kelpo
