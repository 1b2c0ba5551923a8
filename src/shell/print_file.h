#pragma once
// Printing a text file on the printer, with a form feed or a pause at the end of each page.

namespace kelpo {

// True when the whole file went to the printer; false after a message otherwise (or when the
// user gave up waiting for the printer).
bool print_file(const char* path);

}  // namespace kelpo
