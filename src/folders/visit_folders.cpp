#include "folders/visit_folders.h"

#include <cstdio>
#include <memory>

#include "folders/folder_entry.h"
#include "folders/received_folder.h"
#include "storage/file_layer.h"
#include "tui/prompts.h"

namespace kelpo {

namespace {

struct VisitFolders {
  std::unique_ptr<RecordFile> sent;
  std::unique_ptr<RecordFile> local;
  std::unique_ptr<RecordFile> global;
  bool shared = false;  // the host's folder is the global one
  std::string dir;
};

// Never destroyed: a visit closes its folders at its end, and the file layer they use may be
// gone when static objects are torn down.
VisitFolders& folders = *new VisitFolders;

bool exists(const std::string& path) {
  return file_exists(path.c_str(), 0);
}

std::string dir_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string(".") : name.substr(0, slash);
}

std::unique_ptr<RecordFile> open_one(FolderLayout layout, const std::string& name,
                                     const char* description) {
  auto folder = std::make_unique<RecordFile>(layout);
  const std::string message = open_or_create_folder(*folder, name, description);
  if (!message.empty()) show_message(message.c_str());
  if (!folder->is_open()) return nullptr;
  return folder;
}

// No record and no text: the index is at most a header and the text file is empty or missing.
bool holds_nothing(const RecordFile& folder, const std::string& name) {
  const RecordLayout& f = folder.format();
  const std::string text = name + "." + f.text_extension;
  const int32_t index_size = file_size((name + "." + f.index_extension).c_str());
  return index_size >= 0 && index_size <= f.header_length &&
         (!exists(text) || file_size(text.c_str()) == 0);
}

}  // namespace

std::string open_or_create_folder(RecordFile& folder, const std::string& name,
                                  const char* description) {
  const RecordLayout& f = folder.format();
  const std::string index = name + "." + f.index_extension;
  const std::string text = name + "." + f.text_extension;
  char message[kPathBufferSize * 2 + 160];
  if (!exists(index)) {
    // A sent folder's messages without their index are kept: creating the folder would empty
    // the text file (a received folder keeps its text file when it is created).
    if (folder.layout() == FolderLayout::kSent && exists(text)) {
      std::snprintf(message, sizeof message,
                    "The folder %s has messages but no index;it is left as it is", text.c_str());
      return message;
    }
    if (rf_create(folder, name, description)) return "";
    std::snprintf(message, sizeof message, "The folder %s can not be created", index.c_str());
    return message;
  }
  if (!rf_open(folder, name, entry_check_for(folder.layout())) && holds_nothing(folder, name)) {
    // A folder a killed run was creating holds no record yet: it is made again.
    if (rf_create(folder, name, description)) return "";
  }
  if (!folder.is_open()) {
    // Never created anew over what is there: the user's messages may still be in it.
    std::snprintf(message, sizeof message, "The folder %s can not be opened;it is left as it is",
                  index.c_str());
    return message;
  }
  if (folder.unsound_records() > 0) {
    std::snprintf(message, sizeof message,
                  "%u records of the folder %s can not be read;they are kept as they are",
                  static_cast<unsigned>(folder.unsound_records()), index.c_str());
    return message;
  }
  return "";
}

void open_visit_folders(const VisitFolderPaths& paths) {
  close_visit_folders();
  folders.dir = dir_of(paths.sent);
  folders.sent = open_one(FolderLayout::kSent, paths.sent, "Default");
  folders.local = open_one(FolderLayout::kReceived, paths.local_received, "Default");
  // A host whose folder is named like the global one shares it: two objects over the same
  // files would each write their own count and overwrite each other's records.
  folders.shared = paths.local_received == paths.global_received;
  if (!folders.shared)
    folders.global = open_one(FolderLayout::kReceived, paths.global_received, "Global");
}

void close_visit_folders() {
  // Each closes itself, writing its count.
  folders = VisitFolders{};
}

RecordFile* visit_sent_folder() {
  return folders.sent.get();
}

RecordFile* visit_received_folder(ReceivedFolderChoice which) {
  if (which == ReceivedFolderChoice::kLocal || folders.shared) return folders.local.get();
  return folders.global.get();
}

std::string visit_folder_dir() {
  return folders.dir;
}

void install_folder_hooks() {
  set_folder_hooks({
      .available =
          [](ReceivedFolderChoice which) { return visit_received_folder(which) != nullptr; },
      .save =
          [](ReceivedFolderChoice which, const ReceivedMessage& message, const char* base_name) {
            RecordFile* folder = visit_received_folder(which);
            return folder ? save_to_received(*folder, message, base_name) : 0;
          },
      .commit =
          [](ReceivedFolderChoice which) {
            if (RecordFile* folder = visit_received_folder(which)) rf_commit(*folder);
          },
      .name =
          [](ReceivedFolderChoice which) {
            const RecordFile* folder = visit_received_folder(which);
            if (!folder) return std::string();
            const std::size_t slash = folder->name().rfind('/');
            return slash == std::string::npos ? folder->name() : folder->name().substr(slash + 1);
          },
  });
}

}  // namespace kelpo
