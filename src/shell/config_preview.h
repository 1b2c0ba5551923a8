#pragma once
// The sample message beside the colour list, drawn in the colours being edited.

#include "settings/config_record.h"
#include "tui/screen.h"

namespace kelpo {

// A colour setting as an attribute: only its low byte counts.
inline Attribute colour_attr(int16_t colour) {
  return static_cast<Attribute>(colour & 0xFF);
}

// Columns 53 to 79, rows 1 to the last row - 1: a header and a body with a kludge, a quote,
// text, tear line, tagline and origin line.
void draw_message_preview(const ConfigRecord& colours);

}  // namespace kelpo
