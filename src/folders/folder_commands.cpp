#include "folders/folder_commands.h"

#include "tui/prompts.h"

namespace kelpo {

namespace {
FolderCommands commands;
}  // namespace

FolderCommands set_folder_commands(const FolderCommands& c) {
  const FolderCommands previous = commands;
  commands = c;
  return previous;
}

const FolderCommands& folder_commands() {
  return commands;
}

// Composing and capturing are wired in here as they are built.

bool compose_folder_reply(const FolderMessageSource& source) {
  (void)source;
  not_available_yet();
  return false;
}

bool compose_folder_forward(const FolderMessageSource& source) {
  (void)source;
  not_available_yet();
  return false;
}

void capture_folder_address(ReceivedViewer& viewer) {
  (void)viewer;
  not_available_yet();
}

void capture_folder_tagline(ReceivedViewer& viewer) {
  (void)viewer;
  not_available_yet();
}

}  // namespace kelpo
