/*
 * Holds the live settings record and builds fresh ones for callers to start from. The default
 * record is layered on the zeroed one, so both take their colours from a single function.
 */
#include "settings/config_record.h"

namespace kelpo {

namespace {

ConfigRecord the_record{};
int16_t the_message_list_order = 0;

void set_colour_defaults(ConfigRecord& r) {
  r.main_color = 3;
  r.status_color = 112;
  r.hdr_frame = 26;
  r.hdr_text = 27;
  r.msg_quote = 23;
  r.msg_initial = 30;
  r.msg_initial_spc = 26;
  r.msg_tagline = 21;
  r.msg_origin = 63;
  r.msg_tearline = 27;
  r.msg_text = 31;
  r.msg_kludge = 3;
}

}  // namespace

ConfigRecord& config() {
  return the_record;
}

ConfigRecord zeroed_config_record() {
  ConfigRecord r{};
  set_colour_defaults(r);
  return r;
}

ConfigRecord default_config_record() {
  ConfigRecord r = zeroed_config_record();
  r.quote_wrap = 1;
  r.is_redirect = 1;
  r.qwk_expert_mode = 1;
  r.append_from_line = 1;
  r.is_re_4_reply = 1;
  r.Disable_Tagline = 1;
  r.Tagline_HighBit = 1;
  r.Tagline_Random = 1;
  r.List_Empty_Area = 1;
  r.Use_Del_As_Esc = 1;
  r.is_fido_2_internet = 1;
  r.Decode_Messages = 1;
  r.page_len = 56;
  return r;
}

int16_t message_list_order() {
  return the_message_list_order;
}
void set_message_list_order(int16_t order) {
  the_message_list_order = order;
}

}  // namespace kelpo

namespace kelpo {

// The range test runs on the signed 16-bit value before the cast, so zero, negatives and anything
// above 255 give 0x70. Cast first, 368 would turn into 112 and pass as a colour.
uint8_t status_attr(const ConfigRecord& c) {
  const int16_t colour = c.status_color;
  return colour > 0 && colour <= 0xFF ? static_cast<uint8_t>(colour) : 0x70;
}

}  // namespace kelpo
