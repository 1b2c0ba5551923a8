// kelpo-setup DIR: makes DIR a ready program home. It writes a default kelpo.ini naming this
// platform's programs and the home's own directories, creates those directories and installs
// the archiver adapters, the documents and the help library. An existing kelpo.ini is never
// touched; missing directories are still made, so running it again repairs a home without
// losing the user's settings.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "external/archiver_defaults.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/ini_file.h"
#include "settings/settings.h"
#include "text/text_utils.h"

namespace fs = std::filesystem;
using namespace kelpo;

namespace {

constexpr const char* kDirectories[] = {"download", "upload", "folders"};

// The documents of the Help menu, under the names the program looks for. They are the
// program's own, so a second run refreshes them; nothing else in the home is touched.
bool install_documents(const std::string& home) {
#ifdef KELPO_DATA_DIR
  const fs::path source = fs::path(KELPO_DATA_DIR) / "docs";
#else
  // The source tree's data directory, fixed when the tool is built (CMake compiles every
  // source by its absolute path).
  const fs::path source = fs::path(__FILE__).parent_path().parent_path() / "data" / "docs";
#endif
  for (const char* name : {"READ.ME", "kelpo.doc", "Kelpo.faq", "HELP.ME", "Kelpo.new"}) {
    std::error_code ec;
    fs::copy_file(source / name, fs::path(home) / name, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      std::fprintf(stderr, "kelpo-setup: cannot install %s from %s: %s\n", name, source.c_str(),
                   ec.message().c_str());
      return false;
    }
  }
  return true;
}

// The help library the build compiled from data/help; the program's own file, so a second
// run refreshes it.
bool install_help_library(const std::string& home) {
#ifdef KELPO_HELP_LIBRARY
  std::error_code ec;
  fs::copy_file(KELPO_HELP_LIBRARY, fs::path(home) / "kelpo.hlp",
                fs::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "kelpo-setup: cannot install the help library %s: %s\n",
                 KELPO_HELP_LIBRARY, ec.message().c_str());
    return false;
  }
  return true;
#else
  (void)home;
  std::fprintf(stderr, "kelpo-setup: built without the help library; F1 will say so\n");
  return true;
#endif
}

bool fail(const std::string& text) {
  std::fprintf(stderr, "kelpo-setup: %s\n", text.c_str());
  return false;
}

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

// The program finds its settings file whatever the letter case, so any such name counts.
bool settings_file_exists(const fs::path& home, fs::path& found) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(home, ec)) {
    if (lower(entry.path().filename().string()) == "kelpo.ini") {
      found = entry.path();
      return true;
    }
  }
  return false;
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::error_code ec;
    fs::path candidate = fs::path(dir) / program;
    if (fs::is_regular_file(candidate, ec)) return true;
    start = end + 1;
  }
  return false;
}

std::string choose_editor() {
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(variable);
    if (value && *value && !is_blank(value)) return value;
  }
  // Never a chooser such as sensible-editor: it would ask the user to pick an editor first.
  for (const char* program : {"nano", "vi"})
    if (on_path(program)) return program;
  return "";
}

template <std::size_t N>
bool put(char (&field)[N], const std::string& value, const char* key) {
  if (value.size() >= N)
    return fail(std::string("the value of ") + key + " is longer than " + std::to_string(N - 1) +
                " characters: " + value);
  u4ncpy(field, value.c_str(), N);
  return true;
}

// The [archiver] values are INI texts; reading them through a section of their own gives
// each its field with the usual value rules.
// A command cut to its field would name another program, so a home whose path leaves the
// adapters no room is refused.
bool take_archiver_settings(const std::string& home, ConfigRecord& record) {
  IniFile defaults;
  IniSection& section = defaults.sections.emplace_back();
  section.header = "[archiver]";
  for (const auto& [key, value] : default_archiver_settings(home)) {
    if (value.size() >= sizeof record.ZIP)
      return fail("the home's path is too long for the archiver command " + key + " (" + value +
                  "): at most " + std::to_string(sizeof record.ZIP - 1) + " characters fit");
    ini_add_key(section, key, value);
  }
  transfer_settings(defaults, record, SettingsDirection::kRead);
  return true;
}

// The settings of a new home: the table's defaults, the home's own directories and this
// platform's programs. False when a value does not fit its field.
bool build_settings(const std::string& home, ConfigRecord& record) {
  record = default_config_record();
  bool ok = put(record.down_load, home + "download", "down_load") &&
            put(record.up_load, home + "upload", "up_load") &&
            put(record.folder_dir, home + "folders", "folder_dir");
  if (!ok) return false;
  // Reading status then survives leaving a packet and starting again.
  record.use_bookmark = 1;
  // Quoted lines carry the sender's initials on Fidonet and "> " on the Internet, as readers
  // of both expect; the record's own default is no prefix at all.
  u4ncpy(record.Quote_Fido, " @mFinitial.> ", sizeof record.Quote_Fido);
  u4ncpy(record.Quote_Internet, "> ", sizeof record.Quote_Internet);
  std::string editor = choose_editor();
  if (editor.empty())
    std::fprintf(stderr, "kelpo-setup: no editor found; set editor in [PATHS] of kelpo.ini\n");
  else if (!put(record.editor, editor, "editor"))
    return false;
  // Bluewave packets are named by weekday (HOST.MO1, HOST.TU2, ...), QWK packets HOST.QWK or
  // HOST.QW1 and so on; Internet and SOUP mail comes zipped or as a plain mailbox.
  u4ncpy(record.EXT_BW, "MO? TU? WE? TH? FR? SA? SU?", sizeof record.EXT_BW);
  u4ncpy(record.EXT_qwk, "QW?", sizeof record.EXT_qwk);
  u4ncpy(record.EXT_INTERNET, "ZIP MBX TXT", sizeof record.EXT_INTERNET);
  return take_archiver_settings(home, record);
}

// Every section header first, then the walk appends every key to its section.
bool write_settings(ConfigRecord& record, const std::string& ini_path) {
  IniFile ini;
  ini.path = ini_path;
  for (const char* header :
       {"[SYSTEM]", "[MESSAGE_COLOR]", "[PATHS]", "[archiver]", "[MISC]", kUserSection, "[INFO]",
        "[INTERNET_GATEWAY]", "[FILES]", "[internet]", "[LOGO]"})
    ini.sections.emplace_back().header = header;
  ini_add_key(ini.sections.front(), "ver_num", ini_version());
  transfer_settings(ini, record, SettingsDirection::kWrite);
  if (!ini_save(ini)) return fail("could not write " + ini_path);
  std::printf("Wrote %s\n", ini_path.c_str());
  return true;
}

bool set_up(const char* dir) {
  std::error_code ec;
  fs::path home_path = fs::absolute(dir, ec).lexically_normal();
  if (ec) return fail(std::string("cannot use ") + dir + ": " + ec.message());
  if (fs::exists(home_path, ec) && !fs::is_directory(home_path, ec))
    return fail(home_path.string() + " exists and is not a directory");
  std::string home = home_path.string();
  if (home.empty() || home.back() != '/') home += '/';

  // Checked before anything is made, so that a home that cannot work is not left behind.
  fs::path existing;
  bool keep_settings = settings_file_exists(home_path, existing);
  ConfigRecord record{};
  if (!keep_settings && !build_settings(home, record)) return false;

  fs::create_directories(home_path, ec);
  if (ec) return fail("cannot create " + home_path.string() + ": " + ec.message());
  for (const char* name : kDirectories) {
    fs::create_directories(fs::path(home) / name, ec);
    if (ec) return fail("cannot create " + home + name + ": " + ec.message());
  }

  if (keep_settings)
    std::printf("%s already exists; left unchanged\n", existing.c_str());
  else if (!write_settings(record, home + "kelpo.ini"))
    return false;

  if (!install_archiver_adapters(home)) return fail("cannot install the archiver adapters");
  if (!install_documents(home)) return fail("cannot install the documents");
  if (!install_help_library(home)) return fail("cannot install the help library");
  std::printf("Program home ready: %s\n", home.c_str());
  return true;
}

}  // namespace

constexpr const char kUsage[] = "usage: kelpo-setup DIR\n  makes DIR a ready Kelpo program home\n";

int main(int argc, char** argv) {
  // An argument that starts with "-" is an option, never a directory: "--help" would
  // otherwise become a home of that name. A directory of such a name can be given as "./-x".
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 2 || !*argv[1] || argv[1][0] == '-') {
    if (argc == 2 && argv[1][0] == '-')
      std::fprintf(stderr, "kelpo-setup: unknown option %s\n", argv[1]);
    std::fputs(kUsage, stderr);
    return 1;
  }
  return set_up(argv[1]) ? 0 : 1;
}
