// A Mail-Received folder of 20,000 messages: opening it (the index checked against the texts,
// as a visit opens its folders) and listing every row of its list window, against one
// sequential read of its two files; and packing it after every other record was killed,
// against a sequential read of its files and a flushed write of as many bytes as the pack keeps.
// The folder is made once per data directory through the program's own saving code.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bench_workloads.h"
#include "folders/folder_entry.h"
#include "folders/folder_list_window.h"
#include "folders/received_folder.h"
#include "platform/scripted_screen.h"
#include "settings/identity.h"
#include "storage/record_file.h"
#include "tui/screen_script.h"

namespace kelpo::bench {

namespace {

namespace fs = std::filesystem;

constexpr int kMessages = 20000;

void ensure_screen() {
  static bool started = false;
  if (started) return;
  start_scripted_screen("");
  started = true;
}

std::string folder_dir() {
  return data_path("folder-20k");
}
std::string folder_name() {
  return folder_dir() + "/BENCH";
}

// Bodies of 5 to 24 lines, so that entries differ in length as real mail does.
std::string body_of(int n) {
  std::string body = " Hello All,\r\r";
  const int lines = 5 + n % 20;
  for (int i = 0; i < lines; ++i)
    body += "Line " + std::to_string(i) + " of message " + std::to_string(n) +
            ": the quick brown fox jumps over the lazy dog.\r";
  return body + "\rSam\r";
}

// Makes the folder through save_to_received when it is not there yet; false when it fails.
bool make_folder() {
  const std::string stamp = folder_dir() + "/.made";
  if (file_present(stamp)) return true;
  std::error_code ec;
  fs::remove_all(folder_dir(), ec);
  fs::create_directories(folder_dir(), ec);
  RecordFile folder(FolderLayout::kReceived);
  if (!rf_create(folder, folder_name(), "Default")) return false;
  const std::string text_path = folder_dir() + "/packet.dat";
  for (int n = 0; n < kMessages; ++n) {
    const std::string body = body_of(n);
    std::FILE* f = std::fopen(text_path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
    const File text = File::open(text_path.c_str(), kOpenRead);
    ReceivedMessage m;
    std::snprintf(m.header.from, sizeof m.header.from, "Sender %d", n % 97);
    std::snprintf(m.header.to, sizeof m.header.to, "Demo User");
    std::snprintf(m.header.subject, sizeof m.header.subject, "Re: Subject number %d", n);
    std::snprintf(m.header.date, sizeof m.header.date, "%02d Jan 24  10:%02d:00", 1 + n % 28,
                  n % 60);
    m.header.text_length = static_cast<uint32_t>(body.size());
    m.area_title = "General";
    m.text = text.get();
    m.kind = kPacketBluewave;
    if (!save_to_received(folder, m, "BENCH")) return false;
  }
  rf_close(folder);
  fs::remove(text_path, ec);
  std::FILE* f = std::fopen(stamp.c_str(), "wb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Opens the folder as a visit does and draws every row of its list: the rows made.
int open_and_list(const std::string& name) {
  RecordFile folder(FolderLayout::kReceived);
  if (!rf_open(folder, name, entry_check_for(FolderLayout::kReceived))) return -1;
  ReceivedListWindow list(folder, folder_dir());
  const int count = static_cast<int>(folder.record_count());
  int rows = 0;
  for (int n = 0; n < count; ++n) {
    list.set_list_size(count, n);
    rows += list.row_text()[15] != ' ';
  }
  return rows;
}

// A copy of the folder with every other record killed, under `name`.
bool make_killed_copy(const std::string& name) {
  std::error_code ec;
  for (const char* ext : {".rdx", ".rdt"})
    fs::copy_file(folder_name() + ext, name + ext, fs::copy_options::overwrite_existing, ec);
  RecordFile folder(FolderLayout::kReceived);
  if (!rf_open(folder, name)) return false;
  for (uint32_t n = 1; n < folder.record_count(); n += 2) {
    rf_read(folder, n);
    folder.set_deleted(true);
    rf_update(folder, n);
  }
  return true;
}

// Reads the files and writes `keep` of their bytes to a new file, flushed: what a pack that
// keeps that much must at least do.
int64_t read_and_write(const std::vector<std::string>& paths, int64_t keep,
                       const std::string& out) {
  const int64_t read = read_sequentially(paths);
  static std::vector<char> block(1 << 20, 'x');
  const Handle h = file_create(out.c_str(), 0);
  if (h < 0) return -1;
  int64_t written = 0;
  while (written < keep) {
    const int n = static_cast<int>(std::min<int64_t>(keep - written, 1 << 20));
    if (file_write(h, block.data(), n) != n) break;
    written += n;
  }
  file_commit(h);
  file_close(h);
  return read + written;
}

int64_t size_of(const std::string& path) {
  std::error_code ec;
  const auto n = fs::file_size(path, ec);
  return ec ? 0 : static_cast<int64_t>(n);
}

}  // namespace

void register_folder_benchmarks() {
  add_baseline("read/folder20k", [](benchmark::State& state) {
    if (!make_folder()) return state.SkipWithError("the folder could not be made");
    const std::vector<std::string> files = {folder_name() + ".rdx", folder_name() + ".rdt"};
    for (auto _ : state) benchmark::DoNotOptimize(read_sequentially(files));
  });
  add_workload("folder/open-list/20k", [](benchmark::State& state) {
    if (!make_folder()) return state.SkipWithError("the folder could not be made");
    ensure_screen();
    int rows = 0;
    for (auto _ : state) benchmark::DoNotOptimize(rows = open_and_list(folder_name()));
    if (rows != kMessages) state.SkipWithError("the folder did not list every message");
  });
  add_comparison("open and list a folder of 20,000 messages", "folder/open-list/20k",
                 "read/folder20k", 2.0, kMessages);

  // The pack keeps half the records and about half the texts.
  add_baseline("read-write/folder20k", [](benchmark::State& state) {
    if (!make_folder()) return state.SkipWithError("the folder could not be made");
    const std::vector<std::string> files = {folder_name() + ".rdx", folder_name() + ".rdt"};
    const int64_t keep = (size_of(files[0]) + size_of(files[1])) / 2;
    const std::string out = folder_dir() + "/copy.out";
    for (auto _ : state) benchmark::DoNotOptimize(read_and_write(files, keep, out));
    std::error_code ec;
    fs::remove(out, ec);
  });
  add_workload("folder/pack/20k", [](benchmark::State& state) {
    if (!make_folder()) return state.SkipWithError("the folder could not be made");
    const std::string name = folder_dir() + "/PACKED";
    PackResult result;
    for (auto _ : state) {
      state.PauseTiming();
      if (!make_killed_copy(name)) return state.SkipWithError("no copy of the folder");
      RecordFile folder(FolderLayout::kReceived);
      rf_open(folder, name, entry_check_for(FolderLayout::kReceived));
      state.ResumeTiming();
      result = rf_pack(folder, folder_dir());
      rf_close(folder);
    }
    if (!result.replaced || result.retained != kMessages / 2)
      state.SkipWithError("the pack did not keep half the folder");
  });
  add_comparison("pack a folder of 20,000 messages, every other killed", "folder/pack/20k",
                 "read-write/folder20k", 3.0, kMessages);
}

}  // namespace kelpo::bench
