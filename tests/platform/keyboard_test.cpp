#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelpo {
namespace {

struct Case {
  std::string bytes;
  std::string key;  // key_name of the key the bytes give
};

// What xterm, tmux and the Linux console send, and the key each stands for.
const std::vector<Case> kSequences = {
    // characters
    {"a", "a"},
    {"Z", "Z"},
    {" ", "Space"},
    {"\r", "Enter"},
    {"\n", "Enter"},
    {"\t", "Tab"},
    {"\x7f", "Bksp"},
    {"\x08", "Bksp"},
    {"\x01", "Ctrl-a"},
    {"\x18", "Ctrl-x"},
    {"\x1a", "Ctrl-z"},
    {"\xc3\xa9", "\xc3\xa9"} /* é */,
    {"\xe2\x94\x80", "\xe2\x94\x80"} /* ─ */,
    // cursor and editing keys, normal and application mode
    {"\x1b[A", "Up"},
    {"\x1bOA", "Up"},
    {"\x1b[B", "Down"},
    {"\x1b[C", "Right"},
    {"\x1b[D", "Left"},
    {"\x1b[H", "Home"},
    {"\x1bOH", "Home"},
    {"\x1b[F", "End"},
    {"\x1bOF", "End"},
    {"\x1b[1~", "Home"},
    {"\x1b[4~", "End"},
    {"\x1b[7~", "Home"},
    {"\x1b[8~", "End"},
    {"\x1b[2~", "Ins"},
    {"\x1b[3~", "Del"},
    {"\x1b[5~", "PgUp"},
    {"\x1b[6~", "PgDn"},
    {"\x1b[Z", "Shift-Tab"},
    // with modifiers
    {"\x1b[1;5D", "Ctrl-Left"},
    {"\x1b[1;5C", "Ctrl-Right"},
    {"\x1b[1;5H", "Ctrl-Home"},
    {"\x1b[1;5F", "Ctrl-End"},
    {"\x1b[5;5~", "Ctrl-PgUp"},
    {"\x1b[6;5~", "Ctrl-PgDn"},
    {"\x1b[1;5A", "Ctrl-Up"},
    {"\x1b[1;3A", "Alt-Up"},
    {"\x1b[3;5~", "Ctrl-Del"},
    {"\x1b[1;2A", "Up"} /* no Shift form on a PC */,
    {"\x1b[1;6D", "Ctrl-Left"},
    {"\x1b\x1b[A", "Alt-Up"},
    // function keys: xterm, the Linux console, rxvt
    {"\x1bOP", "F1"},
    {"\x1bOS", "F4"},
    {"\x1b[11~", "F1"},
    {"\x1b[[A", "F1"},
    {"\x1b[[E", "F5"},
    {"\x1b[15~", "F5"},
    {"\x1b[17~", "F6"},
    {"\x1b[21~", "F10"},
    {"\x1b[23~", "F11"},
    {"\x1b[24~", "F12"},
    {"\x1b[1;2P", "Shift-F1"},
    {"\x1b[15;2~", "Shift-F5"},
    {"\x1b[1;5P", "Ctrl-F1"},
    {"\x1b[15;5~", "Ctrl-F5"},
    {"\x1b[21;3~", "Alt-F10"},
    {"\x1b[1;3S", "Alt-F4"},
    {"\x1b[23;2~", "Shift-F11"},
    {"\x1b[24;5~", "Ctrl-F12"},
    {"\x1b[24;3~", "Alt-F12"},
    {"\x1bO2P", "Shift-F1"},
    {"\x1b[25~", "Shift-F1"},
    {"\x1b[34~", "Shift-F8"},
    // Alt with a character key
    {"\x1b"
     "a",
     "Alt-a"},
    {"\x1b"
     "A",
     "Alt-a"},
    {"\x1bw", "Alt-w"},
    {"\x1b"
     "3",
     "Alt-3"},
    {"\x1b"
     "0",
     "Alt-0"},
    {"\x1b\r", "Alt-Enter"},
    {"\x1b\x7f", "Alt-Bksp"},
    // modifyOtherKeys and CSI u reports
    {"\x1b[27;3;97~", "Alt-a"},
    {"\x1b[97;5u", "Ctrl-a"},
    {"\x1b[27;5;120~", "Ctrl-x"},
};

TEST(KeyDecoder, SequencesGiveTheirKeys) {
  KeyDecoder d;
  for (const Case& c : kSequences) {
    DecodedKey k = d.decode(c.bytes, true);
    EXPECT_EQ(k.status, DecodedKey::kKey) << c.key;
    EXPECT_EQ(key_name(k.key), c.key) << "bytes for " << c.key;
    EXPECT_EQ(k.length, c.bytes.size()) << c.key;
  }
}

TEST(KeyDecoder, SequencesAcrossReads) {
  KeyDecoder d;
  // every proper prefix of a sequence waits for the rest while more may come
  for (const std::string seq : {"\x1b[1;5D", "\x1b[15;2~", "\x1bOP", "\x1b[[A", "\xc3\xa9"}) {
    for (size_t n = 1; n < seq.size(); ++n)
      EXPECT_EQ(d.decode(seq.substr(0, n), false).status, DecodedKey::kIncomplete) << n;
  }
  // a lone ESC is Esc once the pause is over; ESC ESC is two Escs
  EXPECT_EQ(d.decode("\x1b", true).key, 27);
  DecodedKey twice = d.decode("\x1b\x1b", true);
  EXPECT_EQ(twice.key, 27);
  EXPECT_EQ(twice.length, 1u);
  // keys typed quickly after one another come out one by one
  DecodedKey first = d.decode("\x1b[Ax", false);
  EXPECT_EQ(key_name(first.key), "Up");
  EXPECT_EQ(first.length, 3u);
}

TEST(KeyDecoder, JunkIsSkippedNotTyped) {
  KeyDecoder d;
  const std::vector<std::string> junk = {
      "\x1b[99~",      // unknown number
      "\x1b[?1;2c",    // a device report
      "\xe4\xb8\xad",  // a character without a code page 437 form
      "\xff",          // not UTF-8
  };
  for (const std::string& j : junk) {
    DecodedKey k = d.decode(j, true);
    EXPECT_EQ(k.status, DecodedKey::kSkipped) << j;
    EXPECT_EQ(k.length, j.size()) << j;
  }
}

TEST(KeyDecoder, TerminalDescriptionWins) {
  KeyDecoder d;
  d.add_sequence("\x1b[11^", function_key(1, kModCtrl));  // rxvt's Ctrl+F1
  d.add_sequence("\x1b[D", edit_key(EditKey::kHome, 0));  // overrides the built-in meaning
  EXPECT_EQ(key_name(d.decode("\x1b[11^", true).key), "Ctrl-F1");
  EXPECT_EQ(key_name(d.decode("\x1b[D", true).key), "Home");
  EXPECT_EQ(d.decode("\x1b[11", false).status, DecodedKey::kIncomplete);
}

TEST(KeyNames, ReadBackWhatTheyWrite) {
  for (const char* name :
       {"Enter",     "Esc",        "Tab",       "Bksp",     "Space",     "F1",        "F12",
        "Shift-F1",  "Shift-F12",  "Ctrl-F5",   "Alt-F10",  "Up",        "Down",      "Left",
        "Right",     "Home",       "End",       "PgUp",     "PgDn",      "Ins",       "Del",
        "Ctrl-Left", "Ctrl-Right", "Ctrl-Home", "Ctrl-End", "Ctrl-PgUp", "Ctrl-PgDn", "Alt-x",
        "Alt-3",     "Ctrl-x",     "Shift-Tab", "Alt-Up"}) {
    const RawKey k = key_by_name(name);
    EXPECT_NE(k, kNoKey) << name;
    EXPECT_EQ(key_name(k), name);
  }
  // the scan codes the translated key set is built on
  EXPECT_EQ(key_by_name("Alt-w"), 0x8011);
  EXPECT_EQ(key_by_name("Alt-a"), 0x801E);
  EXPECT_EQ(key_by_name("Alt-1"), 0x8078);
  EXPECT_EQ(key_by_name("Ctrl-PgUp"), 0x8084);
  for (const char* bad : {"", "F13", "F0", "Ctrl-", "Meta-x", "Alt-\xc3\xa9", "Ctrl-3"})
    EXPECT_EQ(key_by_name(bad), kNoKey) << bad;
}

TEST(TerminfoKeys, CoverTheFunctionKeyGroups) {
  auto find = [](const std::string& name) {
    for (const TerminfoKey& k : terminfo_keys())
      if (k.name == name) return key_name(k.key);
    return std::string("?");
  };
  EXPECT_EQ(find("kf1"), "F1");
  EXPECT_EQ(find("kf13"), "Shift-F1");
  EXPECT_EQ(find("kf24"), "Shift-F12");
  EXPECT_EQ(find("kf29"), "Ctrl-F5");
  EXPECT_EQ(find("kf58"), "Alt-F10");
  EXPECT_EQ(find("kLFT5"), "Ctrl-Left");
  EXPECT_EQ(find("kHOM5"), "Ctrl-Home");
  EXPECT_EQ(find("kNXT5"), "Ctrl-PgDn");
  EXPECT_EQ(find("kUP3"), "Alt-Up");
}

}  // namespace
}  // namespace kelpo
