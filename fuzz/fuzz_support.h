#pragma once
// What every fuzz target shares: a scratch directory for parsers that read files by path, and
// the split of one input into the several files of a packet.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelpo::fuzz {

// A directory of this process under the system's temporary directory, emptied before each
// input and removed at exit. Targets write nothing anywhere else.
class Scratch {
 public:
  static Scratch& get();
  // Empties the directory and returns it.
  const std::filesystem::path& fresh();
  std::string path() const { return dir_.string(); }
  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, std::string_view bytes) const;
  // The whole file at `path` as the program finds it; "" when it is missing.
  static std::string read(const std::string& path);

  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

 private:
  Scratch();
  std::filesystem::path dir_;
};

// Enters the scratch directory for parsers that work in the current directory, and comes
// back on leaving the scope.
class InScratch {
 public:
  InScratch();
  ~InScratch();
  InScratch(const InScratch&) = delete;
  InScratch& operator=(const InScratch&) = delete;

 private:
  std::filesystem::path previous_;
};

// Separates the files of a multi-file input; it is in the targets' dictionaries so that the
// fuzzer can add and drop files.
inline constexpr std::string_view kFileSeparator = "#@KELPO-FILE@#";

// The input cut at each separator into at most `count` parts; missing parts are empty, and
// the last part keeps any further separators.
std::vector<std::string_view> split_files(const uint8_t* data, std::size_t size, int count);

}  // namespace kelpo::fuzz
