/*
 * Draws a sample message at the right of the colours panel, using the colours of the record it is
 * given. It keeps no state and paints its whole area each time, so the dialog can call it after
 * each change.
 */
#include "shell/config_preview.h"

#include "tui/screen.h"

namespace kelpo {

namespace {

constexpr int kLeft = 53;
constexpr int kRight = 79;
constexpr int kLabel = 54;
constexpr int kValue = 60;
constexpr uint8_t kShade = 176;  // ░

}  // namespace

void draw_message_preview(const ConfigRecord& c) {
  const int last = screen_last_row();
  const Attribute frame = colour_attr(c.hdr_frame);
  const Attribute header = colour_attr(c.hdr_text);
  const Attribute text = colour_attr(c.msg_text);

  // Each area is filled before its texts are written, since a fill would wipe them.
  fill_region(1, kLeft, 5, kRight, frame, ' ');
  put_text(1, kLabel, "Msg#:", frame);
  put_text(1, 72, "Date:", frame);
  put_text(2, kLabel, "From:", frame);
  put_text(3, kLabel, "  To:", frame);
  put_text(4, kLabel, "Subj:", frame);
  put_text(2, kValue, "Pat Example", header);
  put_text(3, kValue, "Pat Example", header);
  put_text(4, kValue, "Color", header);
  // Row 5 was blanked with the header and is now shaded, as the border between header and text.
  fill_region(5, kLeft, 5, kRight, frame, kShade);

  fill_region(6, kLeft, last - 1, kRight, text, ' ');
  put_text(6, kLabel, "This is a kludge line", colour_attr(c.msg_kludge));
  // The initials, the separator and the quoted text join into one line at columns 54, 56 and 57,
  // each with its own colour.
  put_text(7, kLabel, "PE", colour_attr(c.msg_initial));
  put_text(7, 56, ">", colour_attr(c.msg_initial_spc));
  put_text(7, 57, "This is a quoted line", colour_attr(c.msg_quote));
  put_text(8, kLabel, "This is a text line", text);
  put_text(9, kLabel, "This is a text line", text);
  // These three lines are placed from the bottom, so they stay at the end of the message on a
  // taller screen.
  put_text(last - 4, kLabel, "--- ", colour_attr(c.msg_tearline));
  put_text(last - 3, kLabel, "...Kelpo your way...", colour_attr(c.msg_tagline));
  put_text(last - 2, kLabel, "* Origin Kelpo beta site", colour_attr(c.msg_origin));
}

}  // namespace kelpo
