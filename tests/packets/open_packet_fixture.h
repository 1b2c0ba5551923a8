#pragma once
// A program home for in-process tests of opening packets: made by the set-up tool, its
// settings loaded into the program's record, the work directories prepared and current, the
// packet kind and host chosen. Packets come from the packet generator. Everything is put back
// afterwards.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "external/archivers.h"
#include "settings/config_record.h"
#include "settings/program_files.h"
#include "settings/settings.h"
#include "settings/work_dirs.h"
#include "support/scripted_session.h"
#include "text/text_utils.h"

namespace kelpo::test {

class PacketHome {
 public:
  explicit PacketHome(int kind, const std::string& host = "DEMO")
      : saved_(config()), old_cwd_(std::filesystem::current_path()) {
    ConfigRecord& c = config();
    load_settings(home_.file("kelpo.ini"), c);
    c.packet_type = static_cast<int16_t>(kind);
    u4ncpy(c.host_id, host.c_str(), sizeof c.host_id);
    archivers_take_settings(c);
    derive_program_files(home_.path());
    prepare_work_dirs();
  }
  ~PacketHome() {
    std::filesystem::current_path(old_cwd_);
    config() = saved_;
  }
  PacketHome(const PacketHome&) = delete;
  PacketHome& operator=(const PacketHome&) = delete;

  const KelpoHome& home() const { return home_; }
  std::string download() const { return home_.file("download"); }
  std::string works() const { return program_files().work_dir; }
  std::string work(const std::string& sub) const { return works() + "/" + sub; }

  // Runs the packet generator into the download directory (or `--out` when given).
  bool generate(std::vector<std::string> args) const {
    bool has_out = false;
    for (const std::string& a : args) has_out = has_out || a == "--out";
    if (!has_out) args.insert(args.end(), {"--out", download()});
    const Session s = run_program_for_test(KELPO_PACKETGEN_BINARY, args, {}, home_.path(), 60);
    return s.status == 0;
  }

  // Zips the given files of `dir` (stored without directories) into download/`packet`.
  bool zip(const std::string& packet, const std::string& dir,
           const std::vector<std::string>& names) const {
    std::vector<std::string> args = {"-qj", download() + "/" + packet};
    for (const std::string& n : names) args.push_back(dir + "/" + n);
    const Session s = run_program_for_test("/usr/bin/zip", args, {}, home_.path(), 60);
    return s.status == 0;
  }

 private:
  KelpoHome home_;
  ConfigRecord saved_;
  std::filesystem::path old_cwd_;
};

inline bool path_exists(const std::string& path) {
  return std::filesystem::exists(path);
}

// Writes `bytes` as the whole file.
inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace kelpo::test
