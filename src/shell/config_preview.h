#pragma once
// The sample message beside the colour list, drawn in the colours being edited.

#include "settings/config_record.h"

namespace kelpo {

// Columns 53 to 79, rows 1 to the last row - 1: a header and a body with a kludge, a quote,
// text, tear line, tagline and origin line.
void draw_message_preview(const ConfigRecord& colours);

}  // namespace kelpo
