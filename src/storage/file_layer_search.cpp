// Searches over mask lists, and the look-up of programs along PATH and other directory lists.
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "storage/file_layer.h"
#include "storage/file_layer_internal.h"
#include "text/text_utils.h"

namespace kelpo {

using namespace file_layer_detail;

namespace {

constexpr int kAttrAny = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrVolume | kAttrDirectory;

// The n-th item (1-based) of a mask list; "" past the end.
std::string mask_item(const std::string& list, int n) {
  std::vector<char> out(list.size() + 1, 0);
  token_get(list.c_str(), mask_list_separators, n, out.data());
  return out.data();
}

bool accepted(const DosEntry& e, int flags) {
  if ((flags & kFindSkipDots) && (e.name == "." || e.name == "..")) return false;
  if (flags & kFindAcceptAll) return true;
  int mask = flags & 0x7F;
  if (mask == 0) return (e.attributes & kAttrAny) == 0;
  return (e.attributes & mask) != 0;
}

std::string directory_part(const std::string& mask) {
  std::size_t slash = mask.rfind('/');
  return slash == std::string::npos ? std::string() : mask.substr(0, slash + 1);
}

// One walk over a mask list: item by item, entry by entry.
class Search {
 public:
  Search() = default;
  Search(const char* list, int flags) : list_(list ? list : ""), flags_(flags) {}

  // The next accepted entry, or nullptr at the end of the list.
  const DosEntry* next() {
    for (;;) {
      while (index_ < entries_.size()) {
        const DosEntry& e = entries_[index_++];
        if (accepted(e, flags_)) return &e;
      }
      mask_ = mask_item(list_, ++item_);
      if (mask_.empty()) return nullptr;
      int16_t error = find_dos_entries(mask_, flags_ & 0x7F, entries_);
      // "No more files" only ends the item; anything else is worth reporting.
      if (error && error != kDosNoMoreFiles) record_error(error);
      index_ = 0;
    }
  }

  const std::string& mask() const { return mask_; }

 private:
  std::string list_;
  int flags_ = 0;
  int item_ = 0;
  std::string mask_;
  std::vector<DosEntry> entries_;
  std::size_t index_ = 0;
};

Search g_search;
std::string g_found_dir;  // the directory part of the mask that gave the last entry
FindRecord g_found{};
char g_name[kNameBufferSize];

char* give_name(const DosEntry* e, char* name_out) {
  char* out = name_out ? name_out : g_name;
  if (!e) {
    g_found = FindRecord{};
    g_found_dir.clear();
    out[0] = 0;
    return out;
  }
  g_found_dir = directory_part(g_search.mask());
  copy_out(g_found.name, e->name.c_str(), sizeof g_found.name);
  g_found.attribute = e->attributes;
  g_found.date = e->date;
  g_found.time = e->time;
  g_found.size = e->size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(e->size);
  copy_out(out, e->name.c_str(), kNameBufferSize);
  return out;
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The real path of `name` in `dir` when find-first with no attributes would report it (a
// file that is not hidden; read-only counts), or "".
std::string plain_file_in(const std::string& dir, const std::string& name) {
  DosEntry e;
  std::string path = join(dir, name);
  constexpr int kNotReported = kAttrHidden | kAttrSystem | kAttrVolume | kAttrDirectory;
  if (dos_entry_of(path, e) != kDosOk || (e.attributes & kNotReported)) return {};
  std::string real;
  resolve_existing(path, real);
  return real;
}

// Programs on this system have long names, so the whole last component is used (not 8.3).
std::string last_component(const char* name) {
  const char* slash = std::strrchr(name, '/');
  return slash ? slash + 1 : name;
}

char* give_path(const std::string& path, char* result) {
  if (result) copy_out(result, path.c_str(), kPathBufferSize);
  return result;
}

}  // namespace

int file_exists(const char* name_or_mask, int attribute_mask) {
  clear_error();
  if (!name_or_mask || !*name_or_mask) return 0;
  std::vector<DosEntry> entries;
  int16_t error = find_dos_entries(name_or_mask, attribute_mask & 0x7F, entries);
  if (error) {
    if (error != kDosNoMoreFiles) record_error(error);
    return 0;
  }
  if (attribute_mask == 0) return 1;
  for (const DosEntry& e : entries)
    if (e.attributes & attribute_mask) return 1;
  return 0;
}

int files_exist(const char* mask_list, int attribute_mask) {
  clear_error();
  std::string list = mask_list ? mask_list : "";
  int n = 0;
  for (std::string item; !(item = mask_item(list, n + 1)).empty(); ++n)
    if (!file_exists(item.c_str(), attribute_mask)) return 0;
  return n > 0 ? 1 : 0;
}

char* find_first(const char* mask_list, int flags, char* name_out) {
  clear_error();
  g_search = Search(mask_list, flags);
  return give_name(g_search.next(), name_out);
}

char* find_next(char* name_out) {
  clear_error();
  return give_name(g_search.next(), name_out);
}

char* found_path(char* out) {
  if (!out) return out;
  std::string name = g_found.name;
  if (name.empty()) {
    out[0] = 0;
  } else if (name == "." || name == "..") {
    copy_out(out, name.c_str(), kPathBufferSize);
  } else {
    copy_out(out, (g_found_dir + name).c_str(), kPathBufferSize);
  }
  return out;
}

const FindRecord& found_entry() {
  return g_found;
}

int count_files(const char* mask_list, int flags) {
  clear_error();
  Search search(mask_list, flags);
  int n = 0;
  while (search.next()) ++n;
  return n;
}

int delete_files(const char* mask_list) {
  clear_error();
  // Collect first: the directory is not changed under a walk over it.
  std::vector<std::string> victims;
  Search search(mask_list, 0);
  while (const DosEntry* e = search.next())
    victims.push_back(directory_part(search.mask()) + e->name);
  int deleted = 0;
  for (const std::string& path : victims)
    if (file_delete(path.c_str()) == 0) ++deleted;
  return deleted;
}

char* search_path(const char* name, char* result) {
  clear_error();
  if (result) result[0] = 0;
  if (!name || !*name) return result;
  std::string wanted = last_component(name);
  for (const std::string& dir : split_search_path(env_lookup("path"))) {
    std::string found = plain_file_in(dir, wanted);
    if (!found.empty()) return give_path(found, result);
  }
  return result;
}

char* search_dirs(const char* name, const char* dir_list, char* result) {
  clear_error();
  if (result) result[0] = 0;
  if (!name || !*name || !dir_list) return result;
  std::string wanted = last_component(name);
  std::string list = dir_list;
  for (int n = 1;; ++n) {
    std::string dir = mask_item(list, n);
    if (dir.empty()) break;
    std::string found = plain_file_in(dir, wanted);
    if (!found.empty()) return give_path(found, result);
  }
  return result;
}

}  // namespace kelpo
