/*
 * Works out where the program's own files live and resolves file names from the settings against
 * the home. All paths sit in one static set that derive_program_files replaces as a whole, so it
 * has to run before the others are useful. Until then user_file_path returns names unchanged and
 * ensure_address_book fails.
 */
#include "settings/program_files.h"

#include <cstring>

#include "storage/file_layer.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

ProgramFiles files;

}  // namespace

const ProgramFiles& program_files() {
  return files;
}

void derive_program_files(const std::string& program_dir, const std::string& ini_path) {
  ProgramFiles f;
  f.program_dir = program_dir;
  if (f.program_dir.empty() || f.program_dir.back() != '/') f.program_dir += '/';
  // A reference into f, so the slash must be in place before names are built on it, and f may be
  // moved from only after its last use.
  const std::string& home = f.program_dir;
  f.ini_path = ini_path.empty() ? home + "kelpo.ini" : ini_path;
  f.work_dir = home + "works";
  f.reply_work_dir = f.work_dir + "/reply";
  f.new_info_path = f.work_dir + "/new.inf";
  f.host_dir = home + "HOST";
  f.tagline_file = home + "kelpo.tag";
  f.address_book = home + "kelpo.adr";
  f.help_file = home + "kelpo.hlp";
  f.read_me = home + "READ.ME";
  f.manual = home + "kelpo.doc";
  f.help_me = home + "HELP.ME";
  f.whats_new = home + "Kelpo.new";
  f.faq = home + "Kelpo.faq";
  f.keyword_file = home + "Kelpo.key";
  // No ".exe" on Linux; the viewer also looks for it on PATH.
  f.mime_unpacker = home + "munpack";
  f.format_file = home + "format.ini";
  f.groups_file = home + "groups.ini";
  files = std::move(f);
}

// With the home "/opt/kelpo/", "my.adr" becomes "/opt/kelpo/my.adr", while "/tmp/my.adr" stays as
// it is.
std::string user_file_path(const char* name) {
  if (!name || is_blank(name)) return {};
  if (name[0] == '/' || files.program_dir.empty()) return name;
  return files.program_dir + name;
}

std::string address_book_path(const char* setting) {
  // A mask is no file name: it would pick whichever file matched first.
  const std::string path = user_file_path(setting);
  // The empty test comes first because a null setting yields an empty path, and strpbrk must not
  // be given null.
  if (!path.empty() && !std::strpbrk(setting, "*?") && file_exists(path.c_str(), 0)) return path;
  return files.address_book;
}

const char* address_book_sample_line() {
  // The name padded to 26 columns, then the Fidonet and the Internet address.
  return "Kelpo Sample              *1:234/5$sample@example.com";
}

bool ensure_address_book() {
  if (files.address_book.empty()) return false;
  if (file_exists(files.address_book.c_str(), 0)) return true;
  File h = File::create(files.address_book.c_str(), 0);
  if (!h) return false;
  int written = write_line(h.get(), address_book_sample_line());
  h.close();
  return written == 1;
}

namespace {

std::string start_directory;

}  // namespace

const std::string& start_dir() {
  return start_directory;
}
void set_start_dir(const std::string& dir) {
  start_directory = dir;
}

const char* host_info_extension(int kind) {
  static constexpr const char* kExtensions[] = {".INF", ".QNF", ".NNF", ".SNF"};
  return kExtensions[kind >= 0 && kind < 4 ? kind : 0];
}

// With the home "/opt/kelpo/", ID "ABC" and kind 1 give "/opt/kelpo/HOST/ABC.QNF"; a kind outside
// 0 to 3 takes ".INF".
std::string host_info_path(const char* host_id, int kind) {
  return program_files().host_dir + "/" + (host_id ? host_id : "") + host_info_extension(kind);
}

}  // namespace kelpo
