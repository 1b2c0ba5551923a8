/*
 * Turns the program's arguments into a CommandLine and builds the usage text. Parsing runs from
 * left to right and stops at the first argument it cannot take, with show_usage set and the
 * earlier results kept.
 */
#include "shell/command_line.h"

#include "settings/identity.h"

namespace kelpo {

// The parser does not set this; it only reports any_option, and its caller has to pass that on.
bool auto_open = false;

namespace {

bool blank(const char* text) {
  for (; *text; ++text)
    if (*text != ' ' && *text != '\t') return false;
  return true;
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    // A null entry becomes an empty argument, which fails the next test and asks for the usage
    // text.
    const char* arg = argv[i] ? argv[i] : "";
    if (arg[0] != '/' && arg[0] != '-') {
      line.show_usage = true;
      return line;
    }
    line.any_option = true;
    // Only one letter is looked at, so "/qwk" works like "/q". A lone "/" has the NUL here and
    // ends in the default case.
    switch (arg[1]) {
      case 'q':
      case 'Q':
        line.packet_type = kPacketQwk;
        break;
      case 'b':
      case 'B':
        line.packet_type = kPacketBluewave;
        break;
      case 'i':
      case 'I':
        line.packet_type = kPacketInternet;
        break;
      case 's':
      case 'S':
        line.packet_type = kPacketSoup;
        break;
      // The path follows the letter directly: "/fmail.ini" gives "mail.ini". A bare "/f" leaves
      // ini_path as it was.
      case 'f':
      case 'F':
        // Paths are kept whole: a cut path would silently name another file.
        if (!blank(arg + 2)) line.ini_path = arg + 2;
        break;
      default:
        line.show_usage = true;
        return line;
    }
  }
  return line;
}

std::string usage_text() {
  static const char* const kLines[] = {
      "The most compact Offline Mail Reader in Cyberspace!\n\r",
      "It supports following formats:\n\r",
      "   1) Bluewave - Fidonet",
      "   2) QWK      - Fidonet",
      "   3) RFC822   - Internet",
      "   4) SOUP     - Internet(USENET, E-mail)",
      "\n\rKelpo [/b] [/q] [/i] [/s] [/fINI] [/?]\n\r",
      " /b   Read Bluewave packets(default)",
      " /q   Read QWK packets",
      " /i   Read RFC Internet mail( compliant )",
      " /s   Read SOUP packets( for Internet )",
      " /f   Use alternate ini file",
      " /?   Display help screen",
  };
  std::string text = "\n\rKelpo/";
  text += program_version();
  text += ' ';
  text += program_banner();
  text += "\n\r\r\n";
  for (const char* l : kLines) {
    text += l;
    text += "\r\n";
  }
  return text;
}

}  // namespace kelpo
