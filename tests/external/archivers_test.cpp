/*
 * Checks how a file is recognised as an archive from its bytes, how that kind picks an archiver,
 * and how the settings turn the archiver into pack, unpack and update commands. The first tests
 * feed crafted bytes and archives made by real tools to detect_archive, the middle ones go through
 * the mapping, the commands and the default, and the last runs unpack_into on a scripted screen.
 * All of them work on the shared config(), which the fixture saves and puts back around each test.
 * The choice of a default archiver has an order of its own: settings are taken first, then the
 * slot of a packet may override them.
 */
#include "external/archivers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "external/program_fixture.h"
#include "settings/config_record.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

using Bytes = std::string;

// A level-0 LHA header for `name` with method "-lh<letter>-" and a correct checksum.
Bytes lha_header(char letter, const std::string& name) {
  Bytes body = std::string("-lh") + letter + "-";
  body += Bytes(4, '\0') + Bytes(4, '\0') + Bytes(4, '\0');  // sizes and time
  body += '\x20';                                            // attribute
  body += '\0';                                              // header level
  // Fixed parts come to 22 bytes, so "A.TXT" gives a body of 27. The size has to fit in the single
  // byte written in front, which limits a name to 233 characters.
  body += static_cast<char>(name.size()) + name + Bytes(2, '\0');
  unsigned sum = 0;
  for (unsigned char c : body) sum += c;
  // Size and checksum both leave out these two leading bytes. For letter '5' and "A.TXT" the body
  // sums to 759, so the header starts with 1Bh F7h and is 29 bytes long.
  return Bytes(1, static_cast<char>(body.size())) + static_cast<char>(sum & 0xFF) + body;
}

// An ARC entry header: marker, method, then 23 more bytes; `n` bytes in all.
Bytes arc_header(int method, size_t n = 29) {
  Bytes b = "\x1a";
  b += static_cast<char>(method);
  b += "FILE.TXT";
  // Cuts as well as pads, which lets the cases probe the shortest accepted entry: 24 bytes are not
  // taken for ARC, 25 are.
  b.resize(n, '\0');
  return b;
}

// A program file whose stub leaves `tail` at `offset`.
Bytes program_with(size_t offset, const Bytes& tail) {
  Bytes b = "MZ";
  // Pads up to `offset`, so the tail starts exactly there; an offset below 2 would cut into the
  // "MZ" mark.
  b.resize(offset, '\x90');
  return b + tail;
}

// Gives each test its own directory for crafted files and lets it overwrite the settings freely,
// as the whole record is copied before the test and restored after it.
class Archivers : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = config(); }
  void TearDown() override { config() = saved_; }
  // Returns the full path, so the file is found whatever the current directory is.
  std::string make(const std::string& name, const Bytes& bytes) {
    dir_.write(name, bytes);
    return dir_.file(name);
  }
  test::TempDir dir_;

 private:
  ConfigRecord saved_;
};

TEST_F(Archivers, DetectionOfCraftedFiles) {
  // LHA whose checksum happens to agree, on a first byte that would read as ARJ's 60h EAh:
  // the LHA test comes first.
  Bytes lha_over_arj = "\x60\xEA-lh5-";
  // The first byte, 60h, announces a body of 96 bytes, so the file needs 2 + 96 = 98 bytes for the
  // checksum to cover.
  lha_over_arj.resize(98, '\0');
  unsigned sum = 0;
  for (size_t i = 2; i < 97; ++i) sum += static_cast<unsigned char>(lha_over_arj[i]);
  // The last body byte makes up the difference to the second header byte. "-lh5-" sums to 355 and
  // the rest is zero, so EAh - 355 leaves 87h in the low byte, and the body then sums to EAh
  // modulo 256.
  lha_over_arj[97] = static_cast<char>((0xEA - sum) & 0xFF);
  // "-lh" at offset 2 with a wrong checksum falls through to the later tests.
  Bytes bad_sum = "PK-lh5-";
  // Here 'P' stands where the body size would be and 'K' (4Bh) where the checksum would be. The
  // body sums to 63h in its low byte, so the LHA test fails and "PK" decides.
  bad_sum.resize(100, '\0');

  // An empty file counts as unreadable, while one with bytes that match nothing is unknown. Among
  // the ARC-like entries the method byte decides: 10 and 11 mean PAK, 21 the newer ARC kind, and
  // 0, 8 and 20 plain ARC.
  struct Case {
    const char* name;
    Bytes bytes;
    ArchiveKind kind;
  } cases[] = {
      {"empty", "", kArchiveUnreadable},
      {"text", "From someone\n", kArchiveUnknown},
      {"one", "P", kArchiveUnknown},
      {"lh0", lha_header('0', "A.TXT") + "data", kArchiveLhaOld},
      {"lh1", lha_header('1', "A.TXT"), kArchiveLhaOld},
      {"lh5", lha_header('5', "A.TXT"), kArchiveLha},
      {"lhd", lha_header('d', "DIR"), kArchiveLha},
      {"lha-first", lha_over_arj, kArchiveLha},
      {"bad-sum", bad_sum, kArchiveZip},
      {"arj", "\x60\xEA", kArchiveArj},
      {"zip", "PK\x03\x04", kArchiveZip},
      {"zoo", "ZOO 2.10 Archive.\x1a", kArchiveZoo},
      {"uc2", "UC2\x1a", kArchiveUc2},
      {"rar", "Rar!\x1a\x07", kArchiveRar},
      {"ra", "Ra", kArchiveUnknown},
      {"arc", arc_header(8), kArchiveArc},
      {"arc-end", arc_header(0), kArchiveArc},
      {"arc20", arc_header(20), kArchiveArc},
      {"pak10", arc_header(10), kArchivePak},
      {"pak11", arc_header(11), kArchivePak},
      {"arc-new", arc_header(21), kArchiveArcNew},
      {"arc-short", arc_header(8, 24), kArchiveUnknown},
      {"arc-25", arc_header(8, 25), kArchiveArc},
      {"sfx-arj", program_with(14778, "\x60\xEA"), kArchiveSfxArj},
      {"sfx-lha", program_with(1619, lha_header('5', "A")), kArchiveSfxLha},
      {"sfx-lha2", program_with(1945, lha_header('1', "A")), kArchiveSfxLha2},
      {"sfx-zip", program_with(12784, "PK\x03\x04"), kArchiveSfxZip},
      {"sfx-bad-lha", program_with(1619, "\x05\x00-lh5-"), kArchiveUnknown},
      {"program", program_with(20000, "PK"), kArchiveUnknown},
      {"mz", "MZ", kArchiveUnknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(detect_archive(make(c.name, c.bytes).c_str()), c.kind) << c.name;

  // A directory, a missing file, an empty path and a null pointer all give the same answer as an
  // empty file, so callers need no check of their own before asking.
  std::filesystem::create_directory(dir_.file("folder"));
  EXPECT_EQ(detect_archive(dir_.file("folder").c_str()), kArchiveUnreadable);
  EXPECT_EQ(detect_archive(dir_.file("missing").c_str()), kArchiveUnreadable);
  EXPECT_EQ(detect_archive(""), kArchiveUnreadable);
  EXPECT_EQ(detect_archive(nullptr), kArchiveUnreadable);
  // Packets come from systems that ignore letter case.
  make("PKT.ZIP", "PK\x03\x04");
  EXPECT_EQ(detect_archive(dir_.file("pkt.zip").c_str()), kArchiveZip);
}

TEST_F(Archivers, DetectionOfRealArchives) {
  // Makes its work directory the current one, which is why the tools below can name A.TXT without
  // a path.
  test::ProgramFixture fx;
  fx.work().write("A.TXT", "hello\r\n");
  struct Case {
    const char* tool;
    const char* archive;
    ArchiveKind kind;
    int archiver;
  } cases[] = {
      {"zip", "T.ZIP", kArchiveZip, kArchiverZip},
      {"arj", "T.ARJ", kArchiveArj, kArchiverArj},
      {"arc", "T.ARC", kArchiveArc, kArchiverArc},
  };
  for (const Case& c : cases) {
    const std::string path = fx.work().file(c.archive);
    // The second letter tells zip from the other two: "zip" has an 'i' there and takes its option
    // first, while "arj" and "arc" want the command letter a.
    const std::string command =
        std::string(c.tool) + (c.tool[1] == 'i' ? " -q " : " a ") + path + " A.TXT >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(detect_archive(path.c_str()), c.kind) << c.tool;
    EXPECT_EQ(archiver_of_file(path.c_str()), c.archiver) << c.tool;
  }
}

TEST_F(Archivers, KindsMapToArchivers) {
  // Kinds and archivers are numbered separately, so the pairs are spelled out. Self-extracting
  // kinds are recognised but have no archiver, and numbers that are no listed kind also give -1,
  // whose name is an empty text.
  struct Case {
    ArchiveKind kind;
    int archiver;
    const char* name;
  } cases[] = {
      {kArchiveUnreadable, -1, ""}, {kArchiveUnknown, -1, ""}, {kArchiveArc, 1, "ARC"},
      {kArchiveZoo, -1, ""},        {kArchiveArj, 4, "ARJ"},   {kArchiveLhaOld, 2, "LZH"},
      {kArchiveLha, 2, "LZH"},      {kArchiveZip, 0, "ZIP"},   {kArchivePak, 3, "PAK"},
      {kArchiveArcNew, 1, "ARC"},   {kArchiveSfxArj, -1, ""},  {kArchiveSfxLha, -1, ""},
      {kArchiveSfxLha2, -1, ""},    {kArchiveSfxZip, -1, ""},  {kArchiveUc2, 5, "UC2"},
      {kArchiveRar, 6, "RAR"},      {ArchiveKind(9), -1, ""},  {ArchiveKind(99), -1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(archiver_for_kind(c.kind), c.archiver) << c.kind;
    EXPECT_STREQ(archiver_name(c.archiver), c.name) << c.kind;
  }
  // RAR, number 6, is the last archiver; one past it must give an empty text too.
  EXPECT_STREQ(archiver_name(7), "");
}

TEST_F(Archivers, CommandsComeFromTheSettings) {
  ConfigRecord& r = config();
  // Only ZIP has a separate field for unpacking; the other archivers use one field for all three
  // commands and differ by suffix.
  const struct {
    char* field;
    const char* value;
  } settings[] = {{r.ZIP, "pkzip"}, {r.UNZIP, "pkunzip -o"}, {r.ARC, "arc"}, {r.LZH, "lha"},
                  {r.PAK, "   "},   {r.ARJ, "arj"},          {r.UC2, "uc"},  {r.RAR, "rar"}};
  for (const auto& s : settings) std::strcpy(s.field, s.value);

  struct Case {
    int archiver;
    ArchiverCommand pack, unpack, update;
  } cases[] = {
      {0, {"pkzip", "", true}, {"pkunzip -o", "", true}, {"pkzip", " -u", true}},
      {1, {"arc", " a", true}, {"arc", " ew", true}, {"arc", " u", true}},
      {2, {"lha", " a -m", true}, {"lha", " e", true}, {"lha", " u -m", true}},
      {3, {"", " a", true}, {"", " e", true}, {"", " u", true}},  // a blank text is none
      {4, {"arj", " a", true}, {"arj", " e", true}, {"arj", " u", true}},
      {5, {"uc", " a", false}, {"uc", " es", false}, {"uc", " a", false}},
      {6, {"rar", " a -std", true}, {"rar", " e -std", true}, {"rar", " a -std", true}},
      {-1, {"", "", false}, {"", "", false}, {"", "", false}},
      {7, {"", "", false}, {"", "", false}, {"", "", false}},
  };
  // The redirect flag is compared as well, since UC2 differs from the other defined archivers in
  // it.
  auto same = [](const ArchiverCommand& a, const ArchiverCommand& b) {
    return a.command == b.command && a.suffix == b.suffix && a.redirect == b.redirect;
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(same(pack_command(c.archiver), c.pack)) << c.archiver;
    EXPECT_TRUE(same(unpack_command(c.archiver), c.unpack)) << c.archiver;
    EXPECT_TRUE(same(update_command(c.archiver), c.update)) << c.archiver;
  }
  // The suffix " a" is still there for the blank PAK setting, so defined() has to go by the
  // command text.
  EXPECT_FALSE(pack_command(3).defined());
  EXPECT_TRUE(pack_command(0).defined());
}

TEST_F(Archivers, CurrentDefaultArchiver) {
  ConfigRecord& r = config();
  std::strcpy(r.ZIP, "zip");
  std::strcpy(r.ARJ, "arj");
  std::strcpy(r.LZH, "lha");
  std::strcpy(r.RAR, "rar");
  const std::string lzh = make("PKT.LZH", lha_header('5', "A.TXT"));
  const std::string zoo = make("PKT.ZOO", "ZOO 2.10");

  // A setting of 5, 6 or -1 falls back to ZIP. A slot holds the archiver number plus one, so slot
  // 3 means 2 (LZH) and slot 7 means 6 (RAR), which a slot may choose although the setting may
  // not.
  struct Case {
    int setting;
    int slot;  // -1: no information file loaded
    int expected;
  } cases[] = {
      {4, -1, 4}, {5, -1, 0}, {6, -1, 0},  {-1, -1, 0},
      {0, -1, 0}, {2, -1, 2}, {4, 0, 4},    // a slot of 0 records no archiver
      {0, 3, 2},                            // a packet that came in LZH
      {0, 7, 6},  {4, 8, 4},  {4, 255, 4},  // slots naming no archiver change nothing
  };
  for (const Case& c : cases) {
    ConfigRecord settings = r;
    settings.default_archiver = static_cast<int16_t>(c.setting);
    // Taking settings also drops the choice of an earlier slot: after slot 7 gave RAR, the next
    // case starts from setting 4 again. The slot must therefore be taken second.
    archivers_take_settings(settings);
    if (c.slot >= 0) archivers_take_slot(c.slot);
    EXPECT_EQ(current_default_archiver(), c.expected) << c.setting << "/" << c.slot;
  }

  auto settings_default = [&](int value) {
    ConfigRecord settings = r;
    settings.default_archiver = static_cast<int16_t>(value);
    archivers_take_settings(settings);
  };
  // With ARJ as default, a blank, null, missing or unsupported file gets the default's command;
  // only a recognised archive such as the LZH one overrides it.
  settings_default(4);
  EXPECT_EQ(archiver_for_file(""), "arj");
  EXPECT_EQ(archiver_for_file("   "), "arj");
  EXPECT_EQ(archiver_for_file(nullptr), "arj");
  EXPECT_EQ(archiver_for_file(dir_.file("none.rep").c_str()), "arj");
  EXPECT_EQ(archiver_for_file(zoo.c_str()), "arj");
  EXPECT_EQ(archiver_for_file(lzh.c_str()), "lha");
  settings_default(0);
  EXPECT_EQ(archiver_for_file(""), "zip");
  // The slot changes the answer for a new packet too, not just the number that
  // current_default_archiver returns.
  archivers_take_slot(7);
  EXPECT_EQ(archiver_for_file(""), "rar");
}

TEST_F(Archivers, Messages) {
  // These texts are compared to the letter, including the second blank that the flag true puts
  // before the archiver's name.
  EXPECT_EQ(decompress_undefined_message(kArchiverZip, true),
            "Decompress command for  ZIP not yet defined, update INI first");
  EXPECT_EQ(decompress_undefined_message(kArchiverRar, false),
            "Decompress command for RAR not yet defined, update INI first");
  EXPECT_EQ(compress_undefined_message(kArchiverLzh),
            "Compress command for LZH not yet defined, update INI first");
  EXPECT_STREQ(kUnknownArchiveReply, "Unknow archive type");
  EXPECT_STREQ(kUnknownArchiveMail, "Unknown archive type");
}

TEST_F(Archivers, UnpackIntoRefusals) {
  test::ProgramFixture fx;
  fx.arg_logger("unpacker");
  ConfigRecord& r = config();
  std::strcpy(r.UNZIP, "unpacker");
  // An empty field leaves ARJ without a command, which brings up the "not yet defined" refusal for
  // a file that is recognised.
  r.ARJ[0] = 0;
  const std::string target = fx.work().file("target");
  std::filesystem::create_directory(target);
  fx.work().write("target/keep.me", "x");
  const std::string sfx = make("SFX.EXE", program_with(12784, "PK\x03\x04"));
  const std::string zoo = make("PKT.ZOO", "ZOO 2.10");
  const std::string arj = make("PKT.ARJ", "\x60\xEA");
  const std::string zip = make("PKT.ZIP", "PK\x03\x04");

  // The self-extracting file is refused like the ZOO one, because its kind maps to no archiver.
  // The last case has a good archive and a defined command, so only the missing directory stops
  // it.
  struct Case {
    std::string dir, archive;
    std::string message;  // "" when the refusal is silent
  } cases[] = {
      {target, dir_.file("missing.zip"), ""},
      {target, dir_.path(), ""},
      {target, sfx, "Unknow archive type"},
      {target, zoo, "Unknow archive type"},
      {target, arj, "Decompress command for  ARJ not yet defined, update INI first"},
      {fx.work().file("no-such-dir"), zip, ""},
  };
  for (const Case& c : cases) {
    // The snapshot is taken while the box is up, then Enter closes it. A silent refusal gets no
    // keys.
    test::open_screen(c.message.empty() ? "" : "<snap m><Enter>");
    EXPECT_FALSE(unpack_into(c.dir.c_str(), c.archive.c_str(), false, false)) << c.archive;
    if (!c.message.empty()) {
      EXPECT_TRUE(test::snapshot_shows("m", c.message)) << c.archive;
    }
    // Keys left over would mean that the expected box never came up to use them.
    EXPECT_TRUE(script_exhausted());
    EXPECT_EQ(fx.work().read("target/keep.me"), "x") << "nothing was emptied";
    EXPECT_EQ(std::filesystem::current_path(), fx.work().path());
  }

  // The archiver runs in the emptied directory with its suffix and the archive's path, and
  // the current directory comes back.
  test::open_screen();
  // A relative directory works as well as the full paths above, as it is resolved against the
  // current work directory.
  EXPECT_TRUE(unpack_into("target", zip.c_str(), false, true));
  EXPECT_FALSE(std::filesystem::exists(fx.work().file("target/keep.me")));
  // ZIP unpacking has an empty suffix, so the archive's path is the only argument. The log lies in
  // the work directory, outside the emptied target.
  EXPECT_EQ(fx.logged_args(), std::vector<std::string>{zip});
  EXPECT_EQ(std::filesystem::current_path(), fx.work().path());
}

}  // namespace
}  // namespace kelpo
