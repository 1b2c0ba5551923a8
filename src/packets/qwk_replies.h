#pragma once
// QWK replies: the reply index becomes the QWK reply file BBSID.msg when the reply packet is
// built, and an earlier BBSID.msg becomes a reply index again so the user can go on editing.

#include "packets/qwk_convert.h"

namespace kelpo {

struct InfHeader;

// Writes BBSID.msg (`target`) from the reply index: a first block holding the BBS id, then
// per reply its header block and its text in 128-byte blocks, lines ended by byte 227. Each
// reply's text file (a plain name in the current directory) is deleted once its message is
// written; a reply whose text file is missing or no plain name is left out. An empty text
// gives a message of the header block alone. Returns 1 on success, 0 when a file could not be
// opened or a write failed (the text files not yet written then stay). With kKeepTexts no text
// file is deleted: a caller that must survive being stopped half-way deletes them itself, once
// the reply file is complete.
enum class QwkReplyTexts { kDelete, kKeep };
int write_qwk_replies(const char* index_path, const char* target_path, const char* bbs_id,
                      QwkReplyTexts texts = QwkReplyTexts::kDelete);

// Reads BBSID.msg (`source`) into a new reply index (`index`) with 320-byte records, each
// active message's text written to "qwkmsg.N" (N from 1) in the current directory with CR LF
// line ends. The index header takes the login and alias names of `header`. Returns 1 on
// success, 0 when a file could not be opened or a write failed.
int read_qwk_replies(const char* source_path, const char* index_path, const InfHeader& header,
                     const QwkNotice& notice = qwk_notice_box);

// Shown when a reply file holds more replies than the text file names can number.
const char* qwk_too_many_replies_text();

}  // namespace kelpo
