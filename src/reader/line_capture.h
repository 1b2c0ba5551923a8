#pragma once
// Taking a line of the text on the screen (tagline and address capture): the user moves a bar
// to a line, then a cursor to the column the taken text starts at.

#include <string>

#include "reader/text_page_view.h"

namespace kelpo {

// Runs on `view` as it is shown; the view's position is put back afterwards. The text of the
// chosen line from the cursor column on (at most `most` characters), or nothing on Esc.
bool take_line(TextPageView& view, std::string& out, std::size_t most = 512);

}  // namespace kelpo
