#pragma once
// Message texts and header fields as the reader shows them: decoded to UTF-8 (MIME bodies,
// RFC 2047 words, the charset a Fidonet kludge names) while the `Decode_Messages` setting is
// on, the stored code page 437 bytes otherwise. Quoting, forwarding, saving and searching take
// the same text the viewer shows.

#include <string>
#include <string_view>

#include "storage/file_layer.h"

namespace kelpo {

bool decoding_on();  // the `Decode_Messages` setting

struct ShownText {
  std::string text;
  bool utf8 = false;  // UTF-8; false: the stored bytes, code page 437
};

// The text of a stored message (as loaded from the packet's text file) for its packet kind.
// `raw` gives the stored bytes whatever the setting says (the viewer's raw view).
ShownText shown_message_text(std::string_view stored, int packet_kind, bool raw = false);

// A folder's article: an RFC 822 header block of `header_length` bytes, then the text of a
// message that came in a packet of `packet_kind`. Internet and SOUP articles are decoded whole;
// the others have their header block taken as code page 437 and their text decoded by its
// kludges. `shown_header_length` receives the length of the shown header block.
ShownText shown_article(std::string_view stored, std::size_t header_length, int packet_kind,
                        std::size_t& shown_header_length);

// A header field of a message (a from, to or subject field of its header record, or a value of
// its RFC header block) as UTF-8: encoded words decoded for Internet and SOUP mail, the
// charset `fidonet_text` names for the other kinds (code page 437 when it names none).
std::string shown_field(std::string_view stored, int packet_kind,
                        std::string_view fidonet_text = {});

// The charset the kludges of a Bluewave or QWK text name, as shown_field reads it; empty when
// they name none.
std::string fidonet_field_charset(std::string_view fidonet_text, int packet_kind);
// A Bluewave or QWK header field in `charset` (empty: code page 437) as UTF-8.
std::string shown_fidonet_field(std::string_view stored, std::string_view charset);

// The body the search tests a message's lines against while decoding is on, in code page 437
// (the search words are typed in it) with LF line ends, the RFC header block left out. False
// when decoding changes nothing the search sees: MIME mail (`mime`, the header record's flag)
// and Fidonet texts whose kludges name a charset are decoded, the rest is searched as stored.
bool body_for_search(std::string_view stored, int packet_kind, bool mime, std::string& out);

// The name of a decoded From: value (RFC 2047 words decoded first, so that a long encoded
// name is not cut before it is read).
std::string shown_rfc_name(std::string_view raw_value);

// A field of a message's RFC header block read from the packet's text file, for lists whose
// header records hold the field cut short; empty when the message has none.
std::string rfc_field_from_text(Handle text, uint32_t offset, uint32_t block_length,
                                const char* field);

// UTF-8 text as code page 437, when code page 437 holds every character of it (bytes that are
// not UTF-8 stay as they are); false, `out` untouched, when it does not.
bool utf8_as_cp437(std::string_view text, std::string& out);

// A shown text as the writer quotes it: a UTF-8 Bluewave or QWK text that code page 437 can
// hold becomes code page 437 again, since the reply goes into a code page 437 packet.
ShownText text_for_reply(ShownText shown, int packet_kind);

}  // namespace kelpo
