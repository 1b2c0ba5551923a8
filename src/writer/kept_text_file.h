#pragma once
// The user's own text lists (address book, taglines) are changed only by writing a complete
// new file and renaming it over the old one, so that a failed write or a kill leaves the old
// file whole.

#include <string>
#include <vector>

namespace kelpo {

// The whole file; false when it cannot be read.
bool read_text_file(const std::string& path, std::string& bytes);

// The file's lines without their line ends (CR LF, LF or CR); DOS end-of-file marks at the
// end of the file are no text. A last line without a line end is a line.
std::vector<std::string> text_file_lines(const std::string& bytes);

// Adds `line` and CR LF at the end: a trailing end-of-file mark goes, and a last line
// without a line end gets one first. A missing file is created. False, with the file as it
// was, when it cannot be written.
bool add_line_to_kept_file(const std::string& path, const std::string& line);

// Replaces the whole file by `lines`, each ended by CR LF.
bool write_kept_lines(const std::string& path, const std::vector<std::string>& lines);

}  // namespace kelpo
