#pragma once
// The texts written around one message (greetings, closing text, signature file, editor, ...):
// the per-host format file's values for the recipient, the area and the host, with the
// settings filling a signature and an editor the file leaves empty.

#include "settings/formats.h"

namespace kelpo {

struct ConfigRecord;

// `settings` gives the host id, the packet kind and the fall-backs: `Signature` (Internet and
// SOUP only) and `editor`.
ReplyTemplate message_template(const char* recipient, const char* area_title,
                               const ConfigRecord& settings);

}  // namespace kelpo
