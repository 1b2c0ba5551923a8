/*
 * Feeds argument lists to the command-line parser and compares what comes back: the packet kind,
 * whether an option was given, the settings path and the wish for the usage text. A small helper
 * puts a program name in front of the arguments, as a real argv has. The table cases check one
 * option or combination each, a longer path checks for truncation, and the usage text is compared
 * as one exact string.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/identity.h"

namespace kelpo {
namespace {

CommandLine parse(std::vector<std::string> args) {
  // The pointers lead into args, which is a parameter and so stays alive until the parser has
  // returned.
  std::vector<const char*> argv{"kelpo"};
  for (const auto& a : args) argv.push_back(a.c_str());
  return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

struct Case {
  std::vector<std::string> args;
  int packet_type;
  bool any_option;
  std::string ini_path;
  bool usage;
};

TEST(CommandLine, OptionsTable) {
  const Case cases[] = {
      {{}, kPacketBluewave, false, "", false},
      {{"/Q"}, kPacketQwk, true, "", false},
      {{"-q"}, kPacketQwk, true, "", false},
      {{"/q"}, kPacketQwk, true, "", false},
      {{"/qx"}, kPacketQwk, true, "", false},  // only the second character counts
      {{"-S"}, kPacketSoup, true, "", false},
      {{"/i"}, kPacketInternet, true, "", false},
      {{"/i", "/b"}, kPacketBluewave, true, "", false},  // the last kind wins
      {{"/f"}, kPacketBluewave, true, "", false},        // default path, still auto_open
      {{"/f  "}, kPacketBluewave, true, "", false},
      {{"/f/tmp/other.ini", "-s"}, kPacketSoup, true, "/tmp/other.ini", false},
      {{"-F/a/b.ini"}, kPacketBluewave, true, "/a/b.ini", false},
      {{"/?"}, kPacketBluewave, true, "", true},
      {{"/h"}, kPacketBluewave, true, "", true},
      {{"-H"}, kPacketBluewave, true, "", true},
      {{"/x"}, kPacketBluewave, true, "", true},
      {{"/"}, kPacketBluewave, true, "", true},
      {{""}, kPacketBluewave, false, "", true},
      {{"/q", "/s", "packet.qwk"}, kPacketSoup, true, "", true},  // a plain name ends it
      {{"packet.qwk", "/q"}, kPacketBluewave, false, "", true},
  };
  for (const Case& c : cases) {
    std::string name;
    // The brackets make an empty argument visible in a failure message: {""} prints as "[]", while
    // an empty list prints nothing.
    for (const auto& a : c.args) name += "[" + a + "]";
    CommandLine line = parse(c.args);
    EXPECT_EQ(line.show_usage, c.usage) << name;
    if (c.usage) continue;  // nothing else matters: the program ends
    EXPECT_EQ(line.packet_type, c.packet_type) << name;
    EXPECT_EQ(line.any_option, c.any_option) << name;
    EXPECT_EQ(line.ini_path, c.ini_path) << name;
  }
}

TEST(CommandLine, LongSettingsPathIsKeptWhole) {
  // The path is 131 characters long: 1 for the slash, 120 for the directory and 10 for
  // "/kelpo.ini".
  std::string path = "/" + std::string(120, 'd') + "/kelpo.ini";
  EXPECT_EQ(parse({"/f" + path}).ini_path, path);
}

TEST(CommandLine, UsageTextIsExact) {
  // Both "\n\r" and "\r\n" occur in the expected text and their order counts, so tidying the line
  // ends on either side breaks the comparison.
  const std::string expected = std::string("\n\rKelpo/1.20b ") + program_banner() + "\n\r\r\n" +
                               "The most compact Offline Mail Reader in Cyberspace!\n\r\r\n"
                               "It supports following formats:\n\r\r\n"
                               "   1) Bluewave - Fidonet\r\n"
                               "   2) QWK      - Fidonet\r\n"
                               "   3) RFC822   - Internet\r\n"
                               "   4) SOUP     - Internet(USENET, E-mail)\r\n"
                               "\n\rKelpo [/b] [/q] [/i] [/s] [/fINI] [/?]\n\r\r\n"
                               " /b   Read Bluewave packets(default)\r\n"
                               " /q   Read QWK packets\r\n"
                               " /i   Read RFC Internet mail( compliant )\r\n"
                               " /s   Read SOUP packets( for Internet )\r\n"
                               " /f   Use alternate ini file\r\n"
                               " /?   Display help screen\r\n";
  EXPECT_EQ(usage_text(), expected);
}

}  // namespace
}  // namespace kelpo
