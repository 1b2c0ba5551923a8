#pragma once
// Where the program keeps its own files: the program home, the work directories and the
// names of the files that live in the home. Filled once at start-up.

#include <string>

namespace kelpo {

struct ProgramFiles {
  std::string program_dir;     // the home; always ends in '/'
  std::string ini_path;        // the settings file (the command line may name another)
  std::string work_dir;        // program_dir + "works"; current directory for the whole run
  std::string reply_work_dir;  // work_dir + "/reply"
  std::string new_info_path;   // work_dir + "/new.inf"
  std::string host_dir;        // program_dir + "HOST"
  std::string tagline_file;
  std::string address_book;  // the default one; see address_book_path()
  std::string help_file;
  std::string read_me;
  std::string manual;
  std::string help_me;
  std::string whats_new;
  std::string faq;
  std::string keyword_file;
  std::string mime_unpacker;
  std::string format_file;  // per-host formats
  std::string groups_file;
};

// The directory that was current when the program started; it is current again at the end.
const std::string& start_dir();
// Start-up remembers it; tests that run without start-up set it here.
void set_start_dir(const std::string& dir);

// The information file of a host: ".INF" (Bluewave), ".QNF" (QWK), ".NNF" (Internet),
// ".SNF" (SOUP); the host directory + "/" + the ID + the kind's extension.
const char* host_info_extension(int kind);
std::string host_info_path(const char* host_id, int kind);

// The program's files as derived by derive_program_files (empty before).
const ProgramFiles& program_files();

// Derives every name from the home; `ini_path` replaces the default settings file when it
// is not empty. A home without a trailing '/' gets one.
void derive_program_files(const std::string& program_dir, const std::string& ini_path = {});

// A file the user names in the settings: the work directory is current for the whole run
// (and emptied at its end), so a name without a directory is taken in the home. Blank stays
// blank.
std::string user_file_path(const char* name);

// The address book in use: the `Address_Book` setting when it is not blank and names an
// existing file (a relative name in the home), else the default one in the home.
std::string address_book_path(const char* address_book_setting);

// The one line a new address book starts with, in the address-book line format.
const char* address_book_sample_line();

// Creates the default address book with its sample line when it does not exist yet.
// Returns false when it was missing and could not be made.
bool ensure_address_book();

}  // namespace kelpo
