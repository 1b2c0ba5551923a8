/*
 * Gives each process one scratch directory and cuts a fuzz input into the files it stands for. The
 * directory is made at the first call of get() and removed when the static object is destroyed at
 * exit. In between, fresh() empties it, and InScratch calls that both on entering and on leaving.
 */
#include "fuzz_support.h"

#include <fstream>
#include <random>
#include <system_error>

#include "storage/file_layer.h"

namespace kelpo::fuzz {

namespace fs = std::filesystem;

Scratch& Scratch::get() {
  static Scratch scratch;
  return scratch;
}

Scratch::Scratch() {
  // Parallel workers are separate processes: each needs a directory of its own.
  std::random_device random;
  const fs::path base = fs::temp_directory_path();
  for (;;) {
    dir_ = base / ("kelpo-fuzz-" + std::to_string(random()));
    // create_directory returns false when the name is already there, so another number is drawn; a
    // real error throws and ends the loop.
    if (fs::create_directory(dir_)) break;
  }
}

Scratch::~Scratch() {
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

const fs::path& Scratch::fresh() {
  for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
  return dir_;
}

void Scratch::write(const std::string& name, std::string_view bytes) const {
  std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Scratch::read(const std::string& path) {
  // Through the file layer, as the program reads: it finds a name whatever its letter case.
  const File f = File::open(path.c_str(), kOpenRead);
  std::string bytes;
  if (!f) return bytes;
  char block[8192];
  for (int got; (got = file_read(f.get(), block, sizeof block)) > 0;)
    bytes.append(block, static_cast<std::size_t>(got));
  return bytes;
}

InScratch::InScratch() : previous_(fs::current_path()) {
  fs::current_path(Scratch::get().fresh());
}

InScratch::~InScratch() {
  fs::current_path(previous_);
  Scratch::get().fresh();
}

std::vector<std::string_view> split_files(const uint8_t* data, std::size_t size, int count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  // Cuts at most count - 1 times: with count 3, a fourth file stays inside the third part.
  while (static_cast<int>(parts.size()) + 1 < count) {
    const std::size_t at = rest.find(kFileSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kFileSeparator.size());
  }
  // The views point into the caller's data, so they last only as long as it does.
  parts.push_back(rest);
  parts.resize(static_cast<std::size_t>(count));
  return parts;
}

}  // namespace kelpo::fuzz
