#pragma once
// The writing keys of the reading windows (reply, forward, new message, import): the writer
// sits above the reader, so the shell installs the one call that composes. Without it the
// keys say the feature is not available yet.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "packets/bluewave_records.h"

namespace kelpo {

class MessageBase;
class RfcHeaderReader;

enum class ComposeAction {
  kReply,
  kForward,
  kNewMessage,  // addressed to the source message's sender when there is one
  kImport,      // as a new message, its body an imported text file
};

struct ComposeRequest {
  ComposeAction action = ComposeAction::kNewMessage;
  const FtiRecord* source = nullptr;  // none: an unaddressed message in an area the user picks
  const AreaInfo* area = nullptr;     // the source message's area
  const char* text = nullptr;         // its shown text (reply and forward only)
  std::size_t length = 0;
  bool utf8 = false;                   // the text is UTF-8 (decoded), not code page 437
  std::string origin_address;          // of its origin line
  RfcHeaderReader* headers = nullptr;  // its header block (Internet and SOUP)
};

// True when a message was stored.
using ComposeHook = std::function<bool(const ComposeRequest&)>;
void set_compose_hook(ComposeHook hook);
bool compose_message(const ComposeRequest& request);

// A new message (or an imported one) from a list's current message: addressed to its sender;
// Internet and SOUP messages have their header block read for the addresses.
bool compose_from_message(MessageBase& base, uint32_t header_offset, ComposeAction action);

// The area of the message whose header is at `header_offset`: QWK headers name their
// conference, the other kinds are found by the message's position.
AreaInfo area_of_message(MessageBase& base, const FtiRecord& header, uint32_t header_offset);

}  // namespace kelpo
