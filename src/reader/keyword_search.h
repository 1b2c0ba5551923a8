#pragma once
// The area list's search: the search-conditions form (with the keyword list of the keyword
// file), the choice of one area or the whole packet, and the hits listed and read.

#include <string>

#include "reader/search_conditions.h"
#include "tui/screen.h"

namespace kelpo {

class PacketReader;

// The run list of the keyword file: opened at start-up, again after the file was edited.
void load_keyword_list();
void release_keyword_list();

// The keyword list over the keyword file: Enter gives the line under the bar (at most 80
// characters; a longer line or one with control bytes is cut or cleaned, and the user told).
// False for Esc, or when there is no keyword file (said in a box).
bool pick_keyword(std::string& out);

// The form over the conditions; they take the typed values unless it is left with Esc (27,
// returned).
KeyCode search_conditions_form(SearchConditions& c);

// The whole packet, or one area picked from the reader's area list (SOUP: always one area).
// False when the user gave up.
bool choose_search_scope(PacketReader& reader, SearchConditions& c);

// Lists the messages of the chosen scope that the conditions find, with the viewer.
void run_keyword_search(PacketReader& reader, const SearchConditions& c);

// The area list's S: form, scope and search; the area list is drawn again afterwards.
void search_messages(PacketReader& reader);

}  // namespace kelpo
