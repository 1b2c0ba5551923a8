#pragma once
// The subject of a reply: "Re: " before the answered subject, unless it already has one.

#include <string>
#include <string_view>

namespace kelpo {

// True when the subject starts with "RE" in any case followed, after optional blanks, by ":".
bool has_re_prefix(const char* subject);

// The subject a reply to an Internet or SOUP message starts from while decoding is on: the
// header block's value (`block_subject`) when it is longer than the header record's, which may
// be cut short, with its encoded words decoded; in code page 437 when every character has a
// glyph there (the header form edits code page 437), else UTF-8. Other kinds, or decoding
// off: the record's subject as stored.
std::string answered_subject(std::string_view record_subject, std::string_view block_subject,
                             int packet_kind);

// The name a reply to an Internet or SOUP message is addressed to while decoding is on: the
// name of the header block's From value (`block_from`), decoded, else the record's decoded; in
// code page 437 where it fits, as above. Other kinds, or decoding off: the record's as stored.
std::string answered_name(std::string_view record_from, std::string_view block_from,
                          int packet_kind);

// Text cut to fit a field of `size` bytes with its terminating zero; a UTF-8 text is cut before
// a character, not inside one.
std::string fit_reply_field(std::string text, std::size_t size);

// With add_re (the host's `is_re_4_reply`), "Re: " + subject unless it has the prefix; without
// it, the subject unchanged. At most 71 bytes, so that it fits the 72-byte field; a UTF-8
// subject is cut before a character, not inside one.
std::string reply_subject(const char* source_subject, bool add_re);

}  // namespace kelpo
