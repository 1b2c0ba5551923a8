#pragma once
// What the reading windows reach of the Mail-Received folders, which live above them: the
// folders layer installs these callbacks at start-up (until then no folder is available).
// The reader decides what to save; the folder stores it.

#include <cstdint>
#include <string>

#include "packets/bluewave_records.h"
#include "storage/file_layer.h"

namespace kelpo {

class MessageIndex;

enum class ReceivedFolderChoice { kLocal, kGlobal };

// One message of the open packet, as saving needs it.
struct ReceivedMessage {
  FtiRecord header;
  uint8_t* status = nullptr;  // its two status bytes in the packet; the saved bit is set there
  std::string area_title;
  Handle text = -1;  // the packet's text file
  int kind = 0;      // PacketType of the packet
};

struct FolderHooks {
  // The folder is open for saving.
  bool (*available)(ReceivedFolderChoice which) = nullptr;
  // Appends the message; 1 when it was stored (and marked saved in the packet).
  int (*save)(ReceivedFolderChoice which, const ReceivedMessage& message,
              const char* packet_base_name) = nullptr;
  // Puts what was saved on the disk, the folder's count included.
  void (*commit)(ReceivedFolderChoice which) = nullptr;
  // The folder's name, as the user knows it.
  std::string (*name)(ReceivedFolderChoice which) = nullptr;
};
void set_folder_hooks(const FolderHooks& hooks);

bool folder_available(ReceivedFolderChoice which);
// One message appended (1 when stored), the folder committed, its name: through the hooks.
int save_to_folder(ReceivedFolderChoice which, const ReceivedMessage& message,
                   const char* packet_base_name);
void commit_folder(ReceivedFolderChoice which);
std::string folder_name(ReceivedFolderChoice which);

// Saves the listed messages (only the marked ones with `only_marked`) of the open area, in list
// order, to the folder: a message already saved, or whose text is `MAX INBOX MSG LENGTH` bytes
// or longer (when that limit is set), is skipped; saving stops at the first failure. The
// folder is committed when something was saved. Returns the number saved.
int save_listed_to_folder(MessageIndex& index, bool only_marked, ReceivedFolderChoice which);

}  // namespace kelpo
