#pragma once
// The subject of a reply: "Re: " before the answered subject, unless it already has one.

#include <string>

namespace kelpo {

// True when the subject starts with "RE" in any case followed, after optional blanks, by ":".
bool has_re_prefix(const char* subject);

// With add_re (the host's `is_re_4_reply`), "Re: " + subject unless it has the prefix; without
// it, the subject unchanged. At most 71 characters, so that it fits the 72-byte field.
std::string reply_subject(const char* source_subject, bool add_re);

}  // namespace kelpo
