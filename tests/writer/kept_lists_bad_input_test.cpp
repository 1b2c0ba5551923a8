// The user's own lists damaged: tagline files, signature files, address books and groups files
// with over-long lines, binary bytes, missing fields or no final line end load what they can,
// are drawn and used, and never crash.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "packets/group_rules.h"
#include "settings/config_record.h"
#include "storage/file_layer.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "tui/screen_script.h"
#include "writer/address_book.h"
#include "writer/signatures.h"
#include "writer/taglines.h"

namespace kelpo {
namespace {

using test::snap;

const std::string kLong(5000, 'L');
// The length is given because the first byte is a null, where the constructor without a length
// would stop. The count of 12 takes in the eleven bytes written and the literal's closing null.
const std::string kBinary("\x00\x01\xFF\x1B[2J\x07\x08\xFE\x80", 12);

// The name labels a failure through SCOPED_TRACE. The bytes are held in a std::string because they
// may contain nulls.
struct BadFile {
  const char* name;
  std::string bytes;
};

TEST(KeptListsBadInput, TaglineFiles) {
  const BadFile cases[] = {
      {"long line", "Short\r\n" + kLong + "\r\nAfter\r\n"},
      {"binary", "One\r\n" + kBinary + "\r\nTwo\r\n"},
      {"no final line end", "One\r\nTwo"},
      {"bare manager entry", "[external\r\n[external]\r\n[external X]\r\n"},
      {"empty", ""},
      {"only line ends", "\r\n\n\r\r\n"},
  };
  test::TempDir dir;
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("kelpo.tag", c.bytes);
    run_taglines().load(dir.file("kelpo.tag"));
    // Holds for each case, even for a file with no lines at all.
    EXPECT_TRUE(run_taglines().external());
    start_scripted_screen("<snap list><End><Enter>");
    const TaglineChoice choice = choose_tagline(false);
    // End and Enter pick the last line. With an empty list there is nothing to pick, and the
    // choice must say so.
    EXPECT_EQ(choice.chosen, run_taglines().count() > 0);
    EXPECT_LE(static_cast<int>(choice.text.size()), kTaglineMax);
    EXPECT_TRUE(snap("list").contains("Choose a Tagline"));
    // Reads each line by its index up to count(). The results are dropped, as the point is that
    // the damaged lines can be fetched at all.
    for (int n = 0; n < run_taglines().count(); ++n) (void)run_taglines().line_at(n);
    (void)random_tagline();
  }
  release_run_taglines();
}

TEST(KeptListsBadInput, SignatureFiles) {
  // Keys are given for the files with "+" lines, where a signature has to be picked. The other
  // cases run on an empty script.
  const struct {
    const char* name;
    std::string bytes;
    std::string keys;
  } cases[] = {
      {"long line", "Sig " + kLong + "\r\nsecond", ""},
      {"binary", kBinary + "\r\n@name.\r\n", ""},
      {"no final line end", "A\r\n+\r\nB", "<Down><Down><Enter>"},
      {"only separators", "+\r\n+\r\n+", "<Enter>"},
      {"empty", "", ""},
      {"unclosed macro", "@" + std::string(300, 'n') + "\r\n@", ""},
  };
  test::TempDir dir;
  MacroSettings settings;
  settings.user_name = "Pat";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("sig.txt", c.bytes);
    // Emptied for each case, so that the size checked below is that of one signature block alone.
    dir.write("msg", "");
    MacroContext macros(settings);
    start_scripted_screen(c.keys);
    {
      // The inner block ends the life of f before the message file is read back.
      File f = File::open(dir.file("msg").c_str(), kOpenReadWrite);
      ASSERT_TRUE(f);
      append_signature_block(f.get(), macros, dir.file("sig.txt").c_str());
    }
    // The limit holds for what is written, after macros were expanded and however long the lines
    // of the file are.
    EXPECT_LE(dir.read("msg").size(), static_cast<std::size_t>(kSignatureMax));
  }
}

TEST(KeptListsBadInput, AddressBooks) {
  const BadFile cases[] = {
      {"long line", "Pat *1:2/3\r\n" + kLong + "*" + kLong + "$" + kLong + "\r\n"},
      {"binary", kBinary + "*\xFF:\x01/$\x00@\r\nPat *1:2/3\r\n"},
      {"missing fields", "*\r\n$\r\n;\r\nName *\r\nName $\r\n*$\r\n$*\r\nPat *1:2/3\r\n"},
      {"no final line end", "Bob $bob@x\r\nPat *1:2/3"},
      {"huge numbers", "Pat *99999999999:99999999999/99999999999.99999999999\r\n"},
  };
  test::TempDir dir;
  // A copy of the whole record, put back at the end, so that settings changed while the books are
  // used do not reach other tests.
  ConfigRecord saved = config();
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("kelpo.adr", c.bytes);
    ASSERT_TRUE(run_address_book().load(dir.file("kelpo.adr")));
    // Every row drawn; the last line picked.
    start_scripted_screen("<snap book><End><Enter>");
    const std::optional<AddressChoice> chosen = pick_address();
    EXPECT_TRUE(snap("book").contains(" << Address Book >> "));
    // No choice is accepted too, since the picked row may be a damaged one. If there is a choice,
    // its parts must fit the limits.
    if (chosen) {
      EXPECT_LE(chosen->name.size(), static_cast<std::size_t>(kAddressNameMax));
      EXPECT_LE(chosen->fido_address.size(), static_cast<std::size_t>(kAddressFidoMax));
      EXPECT_LE(chosen->internet_address.size(), 99u);
    }
    // Sorting rewrites the damaged file, and the book must still have entries afterwards.
    EXPECT_TRUE(run_address_book().sort_file());
    EXPECT_GT(run_address_book().count(), 0);
  }
  release_run_address_book();
  config() = saved;
}

TEST(KeptListsBadInput, GroupsFiles) {
  // The last member is the number of rules the file should give. A section counts even if its
  // keyword or header is missing, so "missing fields" gives 2, while "[]" has no name and gives
  // none. In "unclosed section" the header after "[Open" belongs to no group, and only [Good] is
  // left.
  const struct {
    const char* name;
    std::string bytes;
    std::size_t rules;
  } cases[] = {
      // A section name cut before its "]" names no group.
      {"long name", "[" + kLong + "]\r\nHeader=From:\r\nKeyword=x\r\n", 0},
      {"long values", "[Long]\r\nHeader=" + kLong + "\r\nKeyword=" + kLong + "\r\n", 1},
      {"binary", "[Bin]\r\n" + kBinary + "\r\nHeader=Subject:\r\nKeyword=x\r\n", 1},
      {"missing fields", "[NoKeyword]\r\nHeader=From:\r\n[NoHeader]\r\nKeyword=k\r\n[]\r\n", 2},
      {"no final line end", "[Last]\r\nHeader=To:\r\nKeyword=me", 1},
      {"no sections", "Header=From:\r\nKeyword=x\r\n", 0},
      {"unclosed section", "[Open\r\nHeader=From:\r\n[Good]\r\nHeader=CC:\r\nKeyword=y\r\n", 1},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("groups.ini", c.bytes);
    const std::vector<GroupRule> rules = load_group_rules(dir.file("groups.ini"));
    EXPECT_EQ(rules.size(), c.rules);
    for (const GroupRule& r : rules) {
      // A length below the array size shows that the 5000-character values were cut with room for
      // the closing null.
      EXPECT_LT(std::strlen(r.name), sizeof r.name);
      EXPECT_LT(std::strlen(r.keyword), sizeof r.keyword);
    }
    HeaderValues values;
    std::strcpy(values.slot[kSlotTo], "me");
    (void)file_by_groups(rules, values);
  }
  // A rule with no keyword or an unknown header files nothing; the next rule is tried.
  dir.write("groups.ini",
            "[Empty]\r\nHeader=To:\r\n[Odd]\r\nHeader=X-Foo:\r\nKeyword=me\r\n"
            "[Urgent]\r\nHeader=subject:\r\nKeyword=urgent\r\nAddress=a@b\r\n");
  const std::vector<GroupRule> rules = load_group_rules(dir.file("groups.ini"));
  // The rule without a keyword is loaded as well, so that the search below has to pass over it.
  ASSERT_EQ(rules.size(), 3u);
  HeaderValues values;
  std::strcpy(values.slot[kSlotTo], "me");
  std::strcpy(values.slot[kSlotSubject], "THIS IS URGENT");
  // [Empty] has no keyword, and [Odd] names an unknown header although its keyword "me" is the
  // text of To. [Urgent] matches because neither the header name nor the keyword depends on case
  // and the keyword may stand anywhere in the value: "urgent" is found in "THIS IS URGENT".
  const GroupRule* filed = file_by_groups(rules, values);
  ASSERT_TRUE(filed);
  EXPECT_STREQ(filed->name, "Urgent");
  EXPECT_STREQ(filed->address, "a@b");
  // A missing file gives no rules and is not an error.
  EXPECT_TRUE(load_group_rules(dir.file("missing.ini")).empty());
}

}  // namespace
}  // namespace kelpo
