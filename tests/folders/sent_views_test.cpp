// The Mail-Sent folder's list and viewer on a scripted screen, its pack, and the visit's
// folders when the host's Mail-Received folder is the global one.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "folders/folder_list_window.h"
#include "folders/sent_folder.h"
#include "folders/visit_folders.h"
#include "platform/scripted_screen.h"
#include "settings/identity.h"
#include "support/temp_dir.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;

StoredReply reply_of(const char* to, const char* subject) {
  StoredReply r;
  std::strcpy(r.from, "Demo User");
  std::strcpy(r.to, to);
  std::strcpy(r.subject, subject);
  std::strcpy(r.text_file, "KP000001");
  r.time_stamp = 1700000000;
  return r;
}

// The row of the snapshot whose cells hold `text`, in code page 437; -1 when none does.
int row_with(const ScreenSnapshot& s, const std::string& text) {
  for (int r = 0; r < s.rows(); ++r)
    if (s.cp437[static_cast<std::size_t>(r)].find(text) != std::string::npos) return r;
  return -1;
}

std::string cells(const ScreenSnapshot& s, int row, int col, int n) {
  if (row < 0 || row >= s.rows()) return "";
  return s.cp437[static_cast<std::size_t>(row)].substr(static_cast<std::size_t>(col),
                                                       static_cast<std::size_t>(n));
}

const ScreenSnapshot& snap(const char* name) {
  static const ScreenSnapshot none;
  const ScreenSnapshot* s = find_snapshot(name);
  EXPECT_NE(s, nullptr) << name;
  return s ? *s : none;
}

TEST(SentFolderViews, ListViewerKillAndPack) {
  test::TempDir dir;
  dir.write("KP000001", "First line\r\nSecond line\r\n");
  RecordFile folder(FolderLayout::kSent);
  ASSERT_EQ(rf_create(folder, dir.file("MYBBS"), "Default"), 1);
  RfcIdentity bbs;
  bbs.kind = kPacketQwk;
  ASSERT_EQ(save_to_sent(folder, dir.path(), reply_of("Sysop", "Hello"), bbs), 1);
  StoredReply news = reply_of("", "Question");
  std::strcpy(reinterpret_cast<char*>(news.internet_texts + 580), "comp.lang.c++");
  RfcIdentity soup;
  soup.kind = kPacketSoup;
  ASSERT_EQ(save_to_sent(folder, dir.path(), news, soup), 1);

  // View the first, kill it, step to the second, back to the list; pack (one removed), then
  // pack again with nothing killed.
  start_scripted_screen(
      "<snap list><Enter><snap view>k<snap killed><Right><snap second><Esc><snap marked>"
      "py<snap packed><Enter>py<snap again><Enter><Esc>");
  {
    SentListWindow list(folder, dir.path());
    list.browse();
  }
  EXPECT_TRUE(snap("list").contains("<< Mail-Sent Folder (Default) >>"));
  EXPECT_TRUE(snap("list").contains("(Count : 2)"));
  // Columns from the window's left edge (column 4): the to name at 12, the subject at 49.
  const int first = row_with(snap("list"), "Sysop");
  ASSERT_GT(first, 0) << snap("list").text();
  EXPECT_EQ(cells(snap("list"), first, 4, 1), " ");
  EXPECT_EQ(cells(snap("list"), first, 4 + 12, 6), "Sysop ");
  EXPECT_EQ(cells(snap("list"), first, 4 + 49, 5), "Hello");
  // A news reply to nobody shows its newsgroups in the to column.
  EXPECT_EQ(cells(snap("list"), first + 1, 4 + 12, 14), "comp.lang.c++ ");

  EXPECT_TRUE(snap("view").contains("<< Mail-Sent folder >>"));
  EXPECT_TRUE(snap("view").contains("Msg#: 1 of 2"));
  EXPECT_TRUE(snap("view").contains("  To: Sysop"));
  EXPECT_TRUE(snap("view").contains("Subj: Hello"));
  EXPECT_TRUE(snap("view").contains("[lines:"));
  EXPECT_TRUE(snap("view").contains("First line"));
  EXPECT_TRUE(snap("killed").contains("(Del)"));
  EXPECT_TRUE(snap("second").contains("Msg#: 2 of 2"));
  EXPECT_FALSE(snap("second").contains("(Del)"));
  EXPECT_EQ(cells(snap("marked"), first, 4, 1), "-");
  EXPECT_TRUE(snap("packed").contains("1 replies retained, 1 replies removed"));
  EXPECT_TRUE(snap("again").contains("1 replies retained, 0 replies removed"));

  ASSERT_TRUE(folder.is_open());
  ASSERT_EQ(folder.record_count(), 1u);
  ASSERT_EQ(rf_read(folder, 0), kSentRecordSize);
  char text[512];
  ASSERT_GT(rf_read_text(folder, text, sizeof text), 0);
  EXPECT_NE(std::strstr(text, "Newsgroups: comp.lang.c++"), nullptr) << text;
}

TEST(SentFolderViews, APackWithNothingKilledStillRewritesTheFiles) {
  test::TempDir dir;
  dir.write("KP000001", "Only line\r\n");
  RecordFile folder(FolderLayout::kSent);
  ASSERT_EQ(rf_create(folder, dir.file("MYBBS"), "Default"), 1);
  ASSERT_EQ(save_to_sent(folder, dir.path(), reply_of("Sysop", "Hello"), RfcIdentity{}), 1);
  ASSERT_EQ(rf_commit(folder), 1);
  fs::create_hard_link(dir.file("MYBBS.dat"), dir.file("old.dat"));
  const PackResult r = rf_pack(folder, dir.path());
  EXPECT_TRUE(r.replaced);
  EXPECT_EQ(r.retained, 1u);
  EXPECT_EQ(r.removed, 0u);
  EXPECT_FALSE(fs::equivalent(dir.file("MYBBS.dat"), dir.file("old.dat")));
  EXPECT_EQ(dir.read("MYBBS.dat"), dir.read("old.dat"));
}

// A host folder named like the global one is one folder: the two choices reach the same
// object, so that nothing is written twice over the same files.
TEST(VisitFolders, AHostFolderNamedLikeTheGlobalOneIsShared) {
  test::TempDir dir;
  start_scripted_screen("");
  open_visit_folders({dir.file("SENT"), dir.file("_kelpo_"), dir.file("_kelpo_")});
  RecordFile* local = visit_received_folder(ReceivedFolderChoice::kLocal);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(visit_received_folder(ReceivedFolderChoice::kGlobal), local);
  ASSERT_EQ(rf_append(*local, "#! rnews 3\nabc", "\n"), 1);
  close_visit_folders();
  RecordFile folder(FolderLayout::kReceived);
  ASSERT_EQ(rf_open(folder, dir.file("_kelpo_")), 1);
  EXPECT_EQ(folder.record_count(), 1u);
  EXPECT_EQ(folder.recovered_records(), 0u);
}

}  // namespace
}  // namespace kelpo
