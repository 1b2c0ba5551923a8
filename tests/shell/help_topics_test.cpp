// The help library the build compiles holds every topic the program asks for: the names passed
// to view_help_topic and to the edit-with-help-first commands in the sources, and the menu
// topics of both menu sets.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shell/main_menu.h"
#include "shell/menu_sets.h"
#include "tui/menu_bar.h"
#include "tui/qbfile.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;

std::set<std::string> topics_named_in_sources() {
  // Matches a call whose first argument is a string literal; a topic passed through a variable is
  // not seen. The \s* lets the literal stand on the next line.
  const std::regex view(R"re(view_help_topic\(\s*"([^"]+)")re");
  // Takes the first literal that follows a comma. The class before it excludes ";" and quotes, so
  // a match cannot run on into another statement or skip over an earlier literal.
  const std::regex edit(R"re(edit_program_file\([^;"]*,\s*"([^"]+)")re");
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(KELPO_SOURCE_DIR) / "src")) {
    if (entry.path().extension() != ".cpp") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    // The whole source is searched as one string, so calls broken over several lines are found as
    // well.
    const std::string source = text.str();
    for (const std::regex* pattern : {&view, &edit})
      for (std::sregex_iterator m(source.begin(), source.end(), *pattern), end; m != end; ++m)
        names.insert((*m)[1].str());
  }
  return names;
}

std::set<std::string> menu_topics() {
  std::set<std::string> names;
  for (const MenuBarSet& set : {main_menu_bar_set(), packet_menu_bar_set()}) {
    // The flag true asks for the topic of the bar itself; the loop below asks with false for the
    // topic of each pulldown by its index.
    names.insert(menu_help_topic(set.help_context.c_str(), true, 0));
    for (int item = 0; item < static_cast<int>(set.pulldowns.size()); ++item)
      names.insert(menu_help_topic(set.help_context.c_str(), false, item));
  }
  return names;
}

TEST(HelpTopics, TheLibraryHoldsEveryTopicTheProgramAsksFor) {
  std::set<std::string> wanted = topics_named_in_sources();
  // The scan must see the calls it is meant to check.
  for (const char* known : {"HELPVIEW.003", "HELPMAIN", "helpbbs.id", "help.grp", "smiles.txt"})
    EXPECT_TRUE(wanted.count(known)) << known << " not found in the sources";
  const std::set<std::string> menus = menu_topics();
  // As with the known names above, this makes sure the collected set is not empty or built by
  // another naming rule.
  EXPECT_TRUE(menus.count("Helpmenu.006"));
  wanted.insert(menus.begin(), menus.end());

  HelpLibrary library;
  ASSERT_EQ(library.open(KELPO_HELP_LIBRARY), 1) << KELPO_HELP_LIBRARY;
  for (const std::string& name : wanted) {
    const int size = library.find(name.c_str());
    EXPECT_GT(size, 0) << "the help library has no topic " << name;
    // A missing topic is reported above and then skipped, so one run lists all the missing names.
    if (size == 0) continue;
    std::vector<char> text(static_cast<std::size_t>(size));
    // The call to read takes no name: it delivers the topic that find located just before, so the
    // two must stay together and in this order.
    ASSERT_EQ(library.read(text.data()), 1) << name;
    const std::string topic(text.data());
    // The heading is recognised by the "//" that stands at the end of a line, followed by CR LF.
    EXPECT_NE(topic.find("//\r\n"), std::string::npos) << name << " has no heading";
    EXPECT_GT(topic.size(), 200u) << name << " says too little";
  }
}

}  // namespace
}  // namespace kelpo
