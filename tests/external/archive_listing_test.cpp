#include "external/archive_listing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace kelpo {
namespace {

// The listing of a real zip archive sums what its members unpack to, also behind a stub as a
// self-extracting program has one; what is no zip archive, or a cut one, tells nothing.
TEST(ZipListing, SumsTheMembersOrTellsNothing) {
  test::TempDir dir;
  dir.write("A.TXT", std::string(5000, 'a'));
  dir.write("B.TXT", std::string(123, 'b'));
  const std::string zip = "cd '" + dir.path() + "' && zip -q PK.ZIP A.TXT B.TXT";
  ASSERT_EQ(std::system(zip.c_str()), 0);
  EXPECT_EQ(zip_unpacked_size(dir.file("PK.ZIP").c_str()), 5123);

  const std::string archive = dir.read("PK.ZIP");
  dir.write("SFX.EXE", std::string(12784, 'M') + archive);
  EXPECT_EQ(zip_unpacked_size(dir.file("SFX.EXE").c_str()), 5123);

  dir.write("CUT.ZIP", archive.substr(0, archive.size() - 30));
  EXPECT_EQ(zip_unpacked_size(dir.file("CUT.ZIP").c_str()), -1);
  dir.write("TEXT.TXT", "no archive at all");
  EXPECT_EQ(zip_unpacked_size(dir.file("TEXT.TXT").c_str()), -1);
  EXPECT_EQ(zip_unpacked_size(dir.file("MISSING.ZIP").c_str()), -1);
}

}  // namespace
}  // namespace kelpo
