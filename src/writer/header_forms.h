#pragma once
// The header forms shown before a message is edited and when a stored reply's header is
// changed: the Fidonet form (echo or local area, net mail, net mail through the Internet
// gateway), the Internet mail form and the news form. Each edits a private copy of the
// ReplyRecord and copies it back only when the user accepts the form.

#include <functional>
#include <optional>
#include <string>

#include "packets/bluewave_records.h"
#include "tui/screen.h"
#include "writer/reply_record.h"

namespace kelpo {

// Area flag bits the forms and composing read (the others are in reader/area_info_file.h).
inline constexpr uint16_t kAreaAnyName = 4;        // bit 2: the from name may be changed
inline constexpr uint16_t kAreaPosting = 32;       // bit 5: the user may write here
inline constexpr uint16_t kAreaPublicOnly = 64;    // bit 6
inline constexpr uint16_t kAreaPrivateOnly = 128;  // bit 7

// An address-book entry as the forms use it.
struct AddressChoice {
  std::string name;
  std::string fido_address;
  std::string internet_address;
};

// What the forms reach outside themselves. Without a help hook F1 does nothing; without an
// address-book hook F9 opens the run's address book.
struct HeaderFormHooks {
  std::function<void(const char* topic)> help;
  std::function<std::optional<AddressChoice>()> address_book;
};

struct FidonetFormOptions {
  int first_row = 9;
  int packet_kind = 0;          // QWK forms keep names and subject to 25 characters
  bool gateway = false;         // the user chose Internet mail through the gateway
  bool qwk_echo = false;        // QWK echo mail: never the net-mail fields
  std::string gateway_name;     // `To` of [INTERNET_GATEWAY]
  std::string gateway_address;  // `Address` of [INTERNET_GATEWAY]
};

// Each returns 27 when the user left with Esc (the record untouched), else the accepting key
// with the record holding the edited values, the area's flags and the time stamp.
KeyCode fidonet_form(ReplyRecord& record, const AreaInfo& area, const FidonetFormOptions& options,
                     const HeaderFormHooks& hooks = {});
KeyCode internet_mail_form(ReplyRecord& record, const AreaInfo& area, int first_row = 9,
                           const HeaderFormHooks& hooks = {});
KeyCode news_form(ReplyRecord& record, const AreaInfo& area, int first_row = 8,
                  const HeaderFormHooks& hooks = {});

// Composing needs the area's posting bit; otherwise "This is a read only area" is shown and
// false returned.
bool check_area_writable(const AreaInfo& area);

}  // namespace kelpo
