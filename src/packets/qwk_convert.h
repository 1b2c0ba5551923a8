#pragma once
// Reading a QWK packet: control.dat becomes NAME.inf, messages.dat is indexed into NAME.fti and
// NAME.mix. The texts stay in messages.dat, where lines end with byte 227.

#include <cstdint>
#include <functional>
#include <vector>

#include "packets/qwk_fields.h"
#include "storage/file_layer.h"

namespace kelpo {

struct ConfigRecord;

struct InfHeader;

inline constexpr int kQwkLineEnd = 227;

// Told to the user when a packet holds more than the layout can number; the default shows a
// message box and waits for a key.
using QwkNotice = std::function<void(const char* message)>;
void qwk_notice_box(const char* message);

// Text shown when messages.dat goes on past the 2 GB its message headers can address.
const char* qwk_too_many_messages_text();     // the messages of the first 2 GB are kept
const char* qwk_too_many_conferences_text();  // the first 65534 conferences are kept

// control.dat (path) into NAME.inf (path): the header, the area "#" for personal mail and one
// area per conference listed, then the reader files. Returns the bytes NAME.inf holds; 0 on
// failure. A file that ends early keeps the areas listed so far.
int32_t convert_control_dat(const char* control_path, const char* inf_path,
                            const QwkNotice& notice = qwk_notice_box);

// messages.dat into base_name + ".fti" and base_name + ".mix", one MIX record per run of
// messages of one conference; a run of more than 65535 goes on in the next record. `header` is
// the NAME.inf header just written (its total message count limits the indexing; its login name
// finds personal mail with is_personal, and so do the aliases of `settings` when given).
// `progress` is called once per message. With `personal`, the offsets in NAME.fti of the
// personal messages' records go there, in order. Returns 1 on success (also with no
// messages), 0 on failure.
int index_messages_dat(const char* messages_path, const char* base_name, const InfHeader& header,
                       const std::function<void()>& progress = {},
                       const QwkNotice& notice = qwk_notice_box,
                       const ConfigRecord* settings = nullptr,
                       std::vector<uint32_t>* personal = nullptr);

// The line reader's rules for a QWK message text: lines end at byte 227.
inline constexpr LineRules kQwkLineRules{.end = kQwkLineEnd};

}  // namespace kelpo
