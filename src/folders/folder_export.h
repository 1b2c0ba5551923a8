#pragma once
// W in the folder viewers: the message written to a file the user names, appended to it or
// replacing it.

#include <string>

namespace kelpo {

// Asks for the file (the last name used, else `Incoming_Export_File`, else the start
// directory's "*.*", with the file picker for wildcards) and writes `text` unchanged. True
// when it was written.
bool write_folder_message(const std::string& text);

}  // namespace kelpo
