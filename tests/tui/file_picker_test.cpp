#include "tui/file_picker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/scripted_screen.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "text/text_utils.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

using test::snap;

void make_dir(const std::string& path) {
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
}

std::vector<std::string> names_of(const FilePicker& picker) {
  std::vector<std::string> names;
  for (const FileEntry& e : picker.entries()) names.push_back(e.name);
  return names;
}

// A directory with sub-directories and files whose names sort differently with and without
// letter case.
struct Tree {
  test::TempDir dir;
  Tree() {
    make_dir(dir.file("beta"));
    make_dir(dir.file("Alpha"));
    make_dir(dir.file("Alpha/deep"));
    dir.write("b.txt", "b");
    dir.write("A.TXT", "a");
    dir.write("zeta.doc", "z");
    dir.write("Alpha/inner.txt", "inner");
    dir.write("Alpha/deep/bottom.txt", "bottom");
  }
  std::string mask(const std::string& rest) const { return dir.path() + "/" + rest; }
};

TEST(FilePicker, ListsDirectoriesFirstThenFilesEachInNameOrder) {
  Tree tree;
  FilePicker picker(tree.mask("*.*").c_str(), FilePicker::Form::kPlain, {});
  picker.load();
  EXPECT_EQ(names_of(picker),
            (std::vector<std::string>{"..", "Alpha", "beta", "A.TXT", "b.txt", "zeta.doc"}));
  EXPECT_EQ(picker.entries()[1].directory, 16);
  EXPECT_EQ(picker.entries()[3].size, 1);
  EXPECT_EQ(picker.current(), 0);

  // A mask list matches every item and then keeps only its first.
  FilePicker list((tree.mask("*.txt") + ";" + tree.mask("*.doc")).c_str(), FilePicker::Form::kPlain,
                  {});
  list.load();
  EXPECT_EQ(names_of(list), (std::vector<std::string>{"A.TXT", "b.txt", "zeta.doc"}));
  EXPECT_EQ(list.mask(), tree.mask("*.txt"));
}

TEST(FilePicker, DirectoryChangesAndChosenPaths) {
  struct Case {
    const char* mask;
    const char* entry;
    const char* after;
  };
  const Case cases[] = {
      {"/a/b/*.txt", "..", "/a/*.txt"}, {"/a/*.txt", "..", "/*.txt"},
      {"/*.txt", "..", "/*.txt"},       {"*.txt", "..", "*.txt"},
      {"sub/*.txt", "..", "*.txt"},     {"../*.txt", "..", "../../*.txt"},
      {"/a/*.txt", "c", "/a/c/*.txt"},  {"*.txt", "c", "*.txt"},
      {"./*.*", "..", "./../*.*"},
  };
  for (const Case& c : cases) {
    FilePicker picker(c.mask, FilePicker::Form::kPlain, {});
    FileEntry entry{};
    u4ncpy(entry.name, c.entry, sizeof entry.name);
    entry.directory = 16;
    picker.change_directory(entry);
    EXPECT_EQ(picker.mask(), c.after) << c.mask << " + " << c.entry;
  }

  Tree tree;
  test::TempDir empty;
  // The chosen path replaces the mask's last component; a mask without a directory part gives
  // the name alone, and an empty list keeps the mask.
  FilePicker in_dir(tree.mask("z*").c_str(), FilePicker::Form::kPlain, {});
  in_dir.load();
  EXPECT_EQ(in_dir.chosen_path(), tree.mask("zeta.doc"));
  FilePicker none((empty.path() + "/*.*").c_str(), FilePicker::Form::kPlain, {});
  none.load();
  EXPECT_EQ(none.count(), 1);  // ".." alone
  FilePicker nothing((empty.path() + "/*.txt").c_str(), FilePicker::Form::kPlain, {});
  nothing.load();
  EXPECT_EQ(nothing.count(), 0);
  EXPECT_EQ(nothing.chosen_path(), empty.path() + "/*.txt");
}

TEST(FilePicker, RowLayout) {
  FileEntry file{"README.TXT", "12-24-26", " 5:18a", 1234567, 0};
  FileEntry dir{"docs", "01-02-03", "12:00p", 4096, 16};
  FileEntry odd{"a-rather-long-name.text", "01-02-03", "", 5, 0};
  EXPECT_EQ(file_entry_row(file).substr(0, 39), " README  .TXT 1234567  12-24-26   5:18a");
  EXPECT_EQ(file_entry_row(dir).substr(0, 39), " docs/          <DIR>  01-02-03  12:00p");
  EXPECT_EQ(file_entry_row(odd).substr(0, 22), " a-rather-lon       5 ");
  EXPECT_EQ(file_entry_row(file).size(), 78u);
}

TEST(FilePicker, WalksDownAndUpAndPicksAFile) {
  Tree tree;
  // Down into Alpha, down into deep, up again with "..", then Enter on inner.txt.
  start_scripted_screen(
      "<snap top><Down><Enter><snap alpha><Down><Enter><snap deep><Enter><snap up>"
      "<Down><Down><Enter>");
  KeyCode key = 1;
  const std::string chosen = pick_file(tree.mask("*.*").c_str(), &key);
  EXPECT_EQ(key, key::kEnter);
  EXPECT_EQ(chosen, tree.mask("Alpha/inner.txt"));
  // The window: rows 5-20 from column 2, the mask as the title on row 3, a rule on row 4.
  EXPECT_EQ(snap("top").row(3).substr(4, 10), tree.mask("*.*").substr(0, 10));
  EXPECT_EQ(snap("top").cp437[4].substr(3, 36), std::string(36, '\xC4'));
  EXPECT_EQ(snap("top").row(5).substr(2, 4), " ../");
  EXPECT_EQ(snap("top").attr(5, 2), 0x38);
  EXPECT_EQ(snap("top").row(8).substr(2, 14), " A       .TXT ");
  EXPECT_EQ(snap("top").attr(8, 2), 0x70);
  EXPECT_EQ(snap("alpha").row(6).substr(2, 7), " deep/ ");
  EXPECT_EQ(snap("alpha").row(7).substr(2, 14), " inner   .txt ");
  EXPECT_EQ(snap("deep").row(6).substr(2, 14), " bottom  .txt ");
  EXPECT_EQ(snap("up").row(7).substr(2, 14), " inner   .txt ");
}

TEST(FilePicker, EmptyListsAndActions) {
  Tree tree;
  start_scripted_screen("<snap none><Esc><snap own><Esc>");
  KeyCode key = 1;
  EXPECT_EQ(std::string(pick_file(tree.mask("*.xyz").c_str(), &key)), tree.mask("*.xyz"));
  EXPECT_EQ(key, 0);
  EXPECT_TRUE(snap("none").contains("No file found for " + tree.mask("*.xyz")));
  FilePickerOptions own;
  own.empty_message = "No bulletins";
  own.title = " Bulletins";
  pick_file(tree.mask("*.xyz").c_str(), &key, own);
  EXPECT_TRUE(snap("own").contains("No bulletins"));
  EXPECT_EQ(key, 0);

  // An action answering 0 keeps the list open; another answer ends it.
  std::vector<std::string> seen;
  FilePickerOptions counting;
  counting.action = [&](const char* path) {
    seen.push_back(path);
    return seen.size() == 2 ? 1 : 0;
  };
  start_scripted_screen("<End><Enter><Up><Enter>");
  pick_file(tree.mask("*.*").c_str(), &key, counting);
  EXPECT_EQ(key, key::kEnter);
  EXPECT_EQ(seen, (std::vector<std::string>{tree.mask("zeta.doc"), tree.mask("b.txt")}));

  // The viewable form: F3 calls the action and stays, F3 on a directory does nothing, Enter
  // picks; the status line offers the keys.
  seen.clear();
  start_scripted_screen("<Down><F3><snap status><End><F3><F3><Enter>");
  const std::string picked = pick_file_viewable(tree.mask("*.*").c_str(), &key, counting);
  EXPECT_EQ(seen, (std::vector<std::string>{tree.mask("zeta.doc"), tree.mask("zeta.doc")}));
  EXPECT_EQ(picked, tree.mask("zeta.doc"));
  EXPECT_EQ(snap("status").cp437[24].substr(0, 45),
            " \x18,\x19, PgUp, PgDn, Home, End - Move, F3 - View");
  EXPECT_EQ(snap("status").row(6).substr(2, 7), " Alpha/");  // still in the same directory
}

TEST(FilePicker, AskFileName) {
  Tree tree;
  char buffer[200] = "";
  u4ncpy(buffer, tree.mask("b*.txt").c_str(), sizeof buffer);
  // A name without wildcards is taken as typed; one with wildcards goes through the picker.
  start_scripted_screen("<Enter><Enter>");
  EXPECT_EQ(ask_file_name(buffer, sizeof buffer, 1), key::kEnter);
  EXPECT_EQ(std::string(buffer), tree.mask("b.txt"));

  start_scripted_screen("<Esc>");
  char plain[20] = "notes.txt";
  EXPECT_EQ(ask_file_name(plain, sizeof plain, 1), key::kEsc);
  EXPECT_STREQ(plain, "notes.txt");

  // Without asking, the buffer's mask goes straight to the picker; Esc there keeps the key.
  u4ncpy(buffer, tree.mask("*.doc").c_str(), sizeof buffer);
  start_scripted_screen("<Esc>");
  EXPECT_EQ(ask_file_name(buffer, sizeof buffer, 0), key::kEsc);
  EXPECT_EQ(std::string(buffer), tree.mask("zeta.doc"));
}

}  // namespace
}  // namespace kelpo
