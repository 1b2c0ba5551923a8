/*
 * Turns the bytes a terminal sends into PC key codes, and translates those codes to and from
 * readable names. A plain key is its character code, while keys that have only a scan code are
 * built by extended_key and recognised by bit 0x8000. KeyDecoder::decode tries the sequences
 * registered through add_sequence first, then the general escape grammar, then Alt with a
 * character; input without a leading ESC goes to decode_char. Callers must drop the returned
 * length and call again, and pass `final` when no more bytes are to be waited for. Both directions
 * rest on edit_key, function_key and alt_key, so their tables must agree.
 */
#include "platform/keyboard.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/codepage.h"

namespace kelpo {
namespace {

constexpr char kEscChar = 27;

// PC scan codes of the main block's characters, for Alt with that key.
int char_scan(uint8_t ch) {
  static constexpr const char* kRows[] = {"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  // Keys in a row have consecutive scan codes, so the position is added to the row's start: "e" is
  // at index 2 of the first row and gives 0x10 + 2 = 0x12. Capitals were folded above, so Alt with
  // "E" is the same key.
  static constexpr int kStarts[] = {0x10, 0x1E, 0x2B};
  const int c = std::tolower(ch);
  for (int r = 0; r < 3; ++r)
    for (int i = 0; kRows[r][i]; ++i)
      if (kRows[r][i] == c) return kStarts[r] + i;
  if (c >= '1' && c <= '9') return 0x78 + (c - '1');
  switch (c) {
    case '0':
      return 0x81;
    case '-':
      return 0x82;
    case '=':
      return 0x83;
    case 13:
      return scan::kEnter;
    case 8:
    case 127:
      return scan::kBackspace;
    case 9:
      return scan::kTab;
    case 27:
      return scan::kEsc;
    default:
      // 0 means that Alt with this character has no code; alt_key turns it into kNoKey.
      return 0;
  }
}

// in EditKey order
constexpr const char* kEditNames[] = {"Home", "Up",   "PgUp", "Left", "Right",
                                      "End",  "Down", "PgDn", "Ins",  "Del"};

// One table row, read in both directions: key_by_name searches by name, key_name by code.
struct NamedKey {
  const char* name;
  RawKey key;
};

// Names that are not a base key with modifiers.
const std::vector<NamedKey>& named_keys() {
  // Names such as "Alt-Tab" must be listed whole, because base_key does not know "Tab" or "Enter"
  // as a base.
  static const std::vector<NamedKey> keys = {
      {"Enter", 13},
      {"Esc", 27},
      {"Tab", 9},
      {"Bksp", 8},
      {"Space", 32},
      {"Shift-Tab", extended_key(scan::kTab)},
      {"Ctrl-Tab", extended_key(scan::kCtrlTab)},
      {"Alt-Tab", extended_key(scan::kAltTab)},
      {"Alt-Enter", extended_key(scan::kEnter)},
      {"Alt-Bksp", extended_key(scan::kBackspace)},
      {"Alt-Esc", extended_key(scan::kEsc)},
      {"Ctrl-Space", extended_key(scan::kCtrlAt)},
      {"Centre", extended_key(scan::kCentre)},
  };
  return keys;
}

// "Ctrl-", "Alt-", "Shift-" prefixes in any order and the base name after them.
bool split_modifiers(std::string_view& name, int& mods) {
  mods = 0;
  for (;;) {
    auto take = [&](std::string_view p, int m) {
      // The name must be longer than the prefix, so at least one character stays as the base:
      // "Alt--" leaves "-", and a bare "Alt-" is not split at all.
      if (name.size() > p.size() && name.substr(0, p.size()) == p) {
        name.remove_prefix(p.size());
        mods |= m;
        return true;
      }
      return false;
    };
    if (!take("Ctrl-", kModCtrl) && !take("Alt-", kModAlt) && !take("Shift-", kModShift))
      return true;
  }
}

RawKey base_key(std::string_view base, int mods) {
  for (int i = 0; i < 10; ++i)
    if (base == kEditNames[i]) return edit_key(static_cast<EditKey>(i), mods);
  if (base.size() >= 2 && base[0] == 'F') {
    int n = 0;
    auto [p, ec] = std::from_chars(base.data() + 1, base.data() + base.size(), n);
    // The number must use up the whole rest of the name, so "F1x" and "F13" are both refused.
    if (ec == std::errc() && p == base.data() + base.size() && n >= 1 && n <= 12)
      return function_key(n, mods);
    return kNoKey;
  }
  if (base.size() == 1) {
    const uint8_t ch = static_cast<uint8_t>(base[0]);
    // The modifiers must match exactly here; a character with Ctrl and Alt together has no code.
    // Ctrl with a letter is the control code, so "Ctrl-c" gives 3.
    if (mods == kModAlt) return alt_key(ch);
    if (mods == kModCtrl && std::isalpha(ch)) return std::tolower(ch) - 'a' + 1;
  }
  return kNoKey;
}

std::string hex_key(RawKey key) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(key));
  return buf;
}

}  // namespace

RawKey edit_key(EditKey k, int modifiers) {
  // The three tables are indexed by EditKey and must stay in its order, the same as kEditNames;
  // the index is not checked.
  static constexpr int kPlain[] = {scan::kHome, scan::kUp,   scan::kPgUp, scan::kLeft, scan::kRight,
                                   scan::kEnd,  scan::kDown, scan::kPgDn, scan::kIns,  scan::kDel};
  static constexpr int kCtrl[] = {
      scan::kCtrlHome, scan::kCtrlUp,   scan::kCtrlPgUp, scan::kCtrlLeft, scan::kCtrlRight,
      scan::kCtrlEnd,  scan::kCtrlDown, scan::kCtrlPgDn, scan::kCtrlIns,  scan::kCtrlDel};
  static constexpr int kAlt[] = {scan::kAltHome,  scan::kAltUp,  scan::kAltPgUp, scan::kAltLeft,
                                 scan::kAltRight, scan::kAltEnd, scan::kAltDown, scan::kAltPgDn,
                                 scan::kAltIns,   scan::kAltDel};
  const int i = static_cast<int>(k);
  // The PC keyboard has no Shift forms of these keys; Alt wins over Ctrl.
  if (modifiers & kModAlt) return extended_key(kAlt[i]);
  if (modifiers & kModCtrl) return extended_key(kCtrl[i]);
  return extended_key(kPlain[i]);
}

// Only one modifier counts, Alt before Ctrl before Shift. F11 and F12 have scan codes apart from
// F1-F10, so F12 becomes index 1 of the high range.
RawKey function_key(int n, int modifiers) {
  if (n < 1 || n > 12) return kNoKey;
  const bool high = n > 10;
  const int i = high ? n - 11 : n - 1;
  int sc;
  if (modifiers & kModAlt)
    sc = high ? scan::kAltF11 + i : scan::kAltF1 + i;
  else if (modifiers & kModCtrl)
    sc = high ? scan::kCtrlF11 + i : scan::kCtrlF1 + i;
  else if (modifiers & kModShift)
    sc = high ? scan::kShiftF11 + i : scan::kShiftF1 + i;
  else
    sc = high ? scan::kF11 + i : scan::kF1 + i;
  return extended_key(sc);
}

RawKey alt_key(uint8_t ch) {
  const int sc = char_scan(ch);
  return sc ? extended_key(sc) : kNoKey;
}

RawKey key_by_name(std::string_view name) {
  for (const NamedKey& k : named_keys())
    if (name == k.name) return k.key;
  int mods;
  std::string_view base = name;
  split_modifiers(base, mods);
  if (base.empty()) return kNoKey;
  return base_key(base, mods);
}

// There is no reverse table for most extended keys: the function builds each candidate key and
// compares it until one gives the same code. Whatever has no name is shown in hexadecimal.
std::string key_name(RawKey key) {
  if (key <= 0) return hex_key(key);
  if (!(key & 0x8000)) {
    switch (key) {
      case 13:
        return "Enter";
      case 27:
        return "Esc";
      case 9:
        return "Tab";
      case 8:
        return "Bksp";
      case 32:
        return "Space";
    }
    // Enter, Tab and Bksp are also control codes and had to be named before this point; the rest
    // follow the letters, so 1 is "Ctrl-a".
    if (key < 32) return std::string("Ctrl-") + static_cast<char>('a' + key - 1);
    if (key == 127) return hex_key(key);
    return utf8_encode(cp437_glyph(static_cast<uint8_t>(key)));
  }
  for (const NamedKey& k : named_keys())
    if (k.key == key) return k.name;
  static const std::pair<const char*, int> kMods[] = {
      {"", 0}, {"Shift-", kModShift}, {"Ctrl-", kModCtrl}, {"Alt-", kModAlt}};
  for (auto [prefix, mods] : kMods) {
    // edit_key ignores Shift, so its result would equal the plain key, which the first round has
    // already tried.
    if (mods != kModShift)
      for (int i = 0; i < 10; ++i)
        if (edit_key(static_cast<EditKey>(i), mods) == key)
          return prefix + std::string(kEditNames[i]);
    for (int n = 1; n <= 12; ++n)
      if (function_key(n, mods) == key) return prefix + std::string("F") + std::to_string(n);
  }
  // Capitals are passed over because they share the scan code of the small letter and come earlier
  // in the range; without the test Alt with "a" would be named "Alt-A".
  for (int ch = 33; ch < 127; ++ch)
    if (!std::isupper(ch) && alt_key(static_cast<uint8_t>(ch)) == key)
      return std::string("Alt-") + static_cast<char>(ch);
  return hex_key(key);
}

// --- decoding ---

namespace {

// The key an xterm-style number stands for in "CSI n ~".
RawKey tilde_key(int n, int mods) {
  // The numbering has gaps after 15 and 21, hence the growing offsets: 15 is F5 (15 - 10), 17 is
  // F6 (17 - 11) and 23 is F11 (23 - 12). The shifted block has gaps of its own, so 28 is Shift-F3
  // and 31 is Shift-F5.
  switch (n) {
    case 1:
    case 7:
      return edit_key(EditKey::kHome, mods);
    case 2:
      return edit_key(EditKey::kIns, mods);
    case 3:
      return edit_key(EditKey::kDel, mods);
    case 4:
    case 8:
      return edit_key(EditKey::kEnd, mods);
    case 5:
      return edit_key(EditKey::kPgUp, mods);
    case 6:
      return edit_key(EditKey::kPgDn, mods);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return function_key(n - 10, mods);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return function_key(n - 11, mods);
    case 23:
    case 24:
      return function_key(n - 12, mods);
    // F13-F20 of the Linux console and rxvt: the shifted keys
    case 25:
    case 26:
      return function_key(n - 24, mods | kModShift);
    case 28:
    case 29:
      return function_key(n - 25, mods | kModShift);
    case 31:
    case 32:
    case 33:
    case 34:
      return function_key(n - 26, mods | kModShift);
    default:
      return kNoKey;
  }
}

// Takes the letter that ends a "CSI" or "ESC O" sequence. The centre key and Shift-Tab have a
// single code each, so their modifiers are dropped.
RawKey letter_key(char final, int mods) {
  switch (final) {
    case 'A':
      return edit_key(EditKey::kUp, mods);
    case 'B':
      return edit_key(EditKey::kDown, mods);
    case 'C':
      return edit_key(EditKey::kRight, mods);
    case 'D':
      return edit_key(EditKey::kLeft, mods);
    case 'H':
      return edit_key(EditKey::kHome, mods);
    case 'F':
      return edit_key(EditKey::kEnd, mods);
    case 'E':
    case 'G':
      return extended_key(scan::kCentre);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return function_key(final - 'P' + 1, mods);
    case 'Z':
      return extended_key(scan::kTab);  // Shift-Tab
    default:
      return kNoKey;
  }
}

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4, meta 8)
int xterm_mods(int param) {
  // An absent parameter arrives as 0 and 1 means no modifier. 5 gives m = 4, which is Ctrl; 9
  // gives m = 8, where meta is taken as Alt.
  if (param < 2) return 0;
  const int m = param - 1;
  return (m & 1 ? kModShift : 0) | (m & 2 || m & 8 ? kModAlt : 0) | (m & 4 ? kModCtrl : 0);
}

// A character with modifiers, as "CSI 27;m;c~" or "CSI c;m u" report it.
RawKey char_with_mods(int code, int mods) {
  if (code <= 0 || code > 0x10FFFF) return kNoKey;
  // Alt is decided first, so Ctrl+Alt with a letter is the Alt key. Ctrl with anything but a
  // letter has no control code here and goes on as the plain character.
  if (mods & kModAlt) return code < 128 ? alt_key(static_cast<uint8_t>(code)) : kNoKey;
  if ((mods & kModCtrl) && code < 128 && std::isalpha(code)) return std::tolower(code) - 'a' + 1;
  if (code == 9 && (mods & kModShift)) return extended_key(scan::kTab);
  if (code == 127 || code == 8) return 8;
  if (code == 13 || code == 10) return 13;
  if (code < 32) return code;
  // Text is kept in code page 437, so a character that page lacks yields no key.
  int b = cp437_from_unicode(static_cast<char32_t>(code));
  return b < 0 ? kNoKey : b;
}

// "ESC [" or "ESC O" sequences by their grammar. Returns the length used, 0 when incomplete.
DecodedKey decode_control_sequence(std::string_view b, bool final) {
  // The caller guarantees at least two bytes, the second being "[" or "O".
  const bool ss3 = b[1] == 'O';
  size_t i = 2;
  if (!ss3 && i < b.size() && b[i] == '[') {  // Linux console F1-F5: ESC [ [ A..E
    // The second "[" would otherwise be taken as the final letter of the sequence and the A..E
    // after it as typed text.
    if (i + 1 >= b.size())
      return final ? DecodedKey{DecodedKey::kSkipped, kNoKey, b.size()}
                   : DecodedKey{DecodedKey::kIncomplete};
    const char c = b[i + 1];
    RawKey k = c >= 'A' && c <= 'E' ? function_key(c - 'A' + 1, 0) : kNoKey;
    return {k ? DecodedKey::kKey : DecodedKey::kSkipped, k, 4};
  }
  // Only four parameters are stored; further ones are counted but their digits are ignored. A
  // value stops growing once it reaches 100000, so a long run of digits cannot overflow the int.
  int params[4] = {0, 0, 0, 0};
  int count = 0;
  bool digits = false;
  for (; i < b.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(b[i]);
    if (c >= '0' && c <= '9') {
      if (count == 0) count = 1;
      if (count <= 4 && params[count - 1] < 100000)
        params[count - 1] = params[count - 1] * 10 + (c - '0');
      digits = true;
    } else if (c == ';' || c == ':') {
      // An empty first parameter still takes its place: in "CSI ;5A" the 5 lands in params[1] as
      // the modifier.
      if (count == 0) count = 1;
      ++count;
    } else if (c >= 0x20 && c < 0x40) {
      // other parameter and intermediate bytes: kept in the length, not in the meaning
    } else if (c >= 0x40 && c < 0x7F) {
      const size_t len = i + 1;
      RawKey k = kNoKey;
      if (ss3) {
        // ESC O with an optional modifier digit (old xterm) and a letter; keypad in
        // application mode gives its characters
        const int mods = digits ? xterm_mods(params[0]) : 0;
        // The keypad letters run in the order of that string: "p" is 6 after "j" and gives "0",
        // "y" is 15 after it and gives "9".
        if (c >= 'j' && c <= 'y')
          k = "*+,-./0123456789"[c - 'j'] & 0xFF;
        else if (c == 'M')
          k = 13;
        else
          k = letter_key(static_cast<char>(c), mods);
      } else if (c == '~') {
        // "CSI 27;5;97~" has modifier 5, which is Ctrl, and character 97, "a", so the result is
        // control code 1.
        if (params[0] == 27 && count >= 3)
          k = char_with_mods(params[2], xterm_mods(params[1]));
        else
          k = tilde_key(params[0], count >= 2 ? xterm_mods(params[1]) : 0);
      } else if (c == 'u') {
        k = char_with_mods(params[0], count >= 2 ? xterm_mods(params[1]) : 0);
      } else {
        k = letter_key(static_cast<char>(c), count >= 2 ? xterm_mods(params[1]) : 0);
      }
      // A complete sequence without a known key is still consumed whole, so its letters do not
      // turn up as typed characters.
      return {k ? DecodedKey::kKey : DecodedKey::kSkipped, k, len};
    } else {
      // not part of a sequence: the ESC and the introducer stand on their own
      return {DecodedKey::kSkipped, kNoKey, i};
    }
  }
  if (!final) return {DecodedKey::kIncomplete};
  // Nothing more will come to finish the sequence, so all the gathered bytes are dropped together.
  return {DecodedKey::kSkipped, kNoKey, b.size()};
}

// Decodes one character that does not begin with ESC; `b` must not be empty. Line feed counts as
// Enter and DEL as Backspace, so each of these keys has one code whichever byte the terminal
// sends.
DecodedKey decode_char(std::string_view b, bool final) {
  const uint8_t c = static_cast<uint8_t>(b[0]);
  if (c == 127 || c == 8) return {DecodedKey::kKey, 8, 1};
  if (c == 13 || c == 10) return {DecodedKey::kKey, 13, 1};
  // A zero byte is what Ctrl-Space sends. It gets an extended code, since a plain 0 could not be
  // told from no character.
  if (c == 0) return {DecodedKey::kKey, extended_key(scan::kCtrlAt), 1};
  if (c < 0x80) return {DecodedKey::kKey, c, 1};
  char32_t u;
  const size_t len = utf8_decode(b, 0, u);
  // A length of 0 is taken as a UTF-8 character whose remaining bytes have not arrived; with
  // `final` the fragment is discarded.
  if (len == 0)
    return final ? DecodedKey{DecodedKey::kSkipped, kNoKey, b.size()}
                 : DecodedKey{DecodedKey::kIncomplete};
  const int cp = cp437_from_unicode(u);
  if (cp < 0) return {DecodedKey::kSkipped, kNoKey, len};
  return {DecodedKey::kKey, cp, len};
}

}  // namespace

void KeyDecoder::add_sequence(const std::string& bytes, RawKey key) {
  // decode consults the table only after an ESC, so other sequences would be useless, and a lone
  // ESC would hide the Esc key and the built-in grammar. Adding the same bytes again replaces the
  // earlier key.
  if (bytes.size() >= 2 && bytes[0] == kEscChar && key != kNoKey) sequences_[bytes] = key;
}

DecodedKey KeyDecoder::decode(std::string_view b, bool final) const {
  if (b.empty()) return {DecodedKey::kIncomplete};
  if (b[0] != kEscChar) return decode_char(b, final);

  // the terminal description's own sequences first: the longest that matches
  size_t best = 0;
  RawKey best_key = kNoKey;
  bool longer_possible = false;
  // The map is sorted, so the search starts at the first sequence beginning with ESC and can stop
  // at the first that does not.
  for (auto it = sequences_.lower_bound(b.substr(0, 1)); it != sequences_.end(); ++it) {
    const std::string& seq = it->first;
    if (seq[0] != kEscChar) break;
    if (b.size() >= seq.size() && b.compare(0, seq.size(), seq) == 0) {
      if (seq.size() > best) best = seq.size(), best_key = it->second;
    } else if (seq.size() > b.size() && seq.compare(0, b.size(), b) == 0) {
      longer_possible = true;
    }
  }
  // Waiting comes before a match already found: with both "ESC [ 1" and "ESC [ 1 ~" in the table,
  // the input "ESC [ 1" is answered only when the "~" arrives or `final` is set.
  if (longer_possible && !final) return {DecodedKey::kIncomplete};
  if (best) return {DecodedKey::kKey, best_key, best};

  if (b.size() == 1) {
    // A lone ESC may be the Esc key or the start of a sequence; only `final` settles it as the
    // key.
    if (!final) return {DecodedKey::kIncomplete};
    return {DecodedKey::kKey, 27, 1};
  }
  const char second = b[1];
  // Exactly two bytes with `final` set are no sequence but Alt with "[" or "O", and fall through
  // to the Alt look-up at the end.
  if ((second == '[' || second == 'O') && !(b.size() == 2 && final))
    return decode_control_sequence(b, final);
  if (second == kEscChar) {
    // ESC ESC [ ...: Alt with a cursor or function key (rxvt, some tmux set-ups)
    if (b.size() == 2 && !final) return {DecodedKey::kIncomplete};
    if (b.size() > 2 && (b[2] == '[' || b[2] == 'O')) {
      // The rest is decoded as if the first ESC were absent, so each length returned from here
      // adds 1 for it. An incomplete answer is passed up unchanged, since no bytes are consumed
      // then.
      DecodedKey inner = decode(b.substr(1), final);
      if (inner.status == DecodedKey::kIncomplete) return inner;
      if (inner.status == DecodedKey::kKey && (inner.key & 0x8000)) {
        RawKey k = inner.key;
        // Only unmodified keys are exchanged for their Alt form; a key that already carries a
        // modifier stays as it was decoded.
        for (int i = 0; i < 10; ++i)
          if (edit_key(static_cast<EditKey>(i), 0) == k)
            k = edit_key(static_cast<EditKey>(i), kModAlt);
        for (int n = 1; n <= 12; ++n)
          if (function_key(n, 0) == k) k = function_key(n, kModAlt);
        return {DecodedKey::kKey, k, inner.length + 1};
      }
      return {inner.status, inner.key, inner.length + 1};
    }
    // The length is 1, so the second ESC stays in the input and is decoded by the next call.
    return {DecodedKey::kKey, 27, 1};  // Esc pressed twice
  }
  // ESC and a key: Alt with that key, when the PC keyboard has one
  const RawKey alt = alt_key(static_cast<uint8_t>(second));
  // "ESC x" is Alt-x and uses both bytes. When there is no such Alt key, only the ESC is consumed
  // and the second byte is decoded on its own next time.
  if (alt != kNoKey) return {DecodedKey::kKey, alt, 2};
  return {DecodedKey::kKey, 27, 1};
}

// The list pairs terminfo capability names with key codes and is built once, on first use. Several
// names may give the same key, because the PC codes distinguish fewer modifier combinations than
// terminals do.
const std::vector<TerminfoKey>& terminfo_keys() {
  static const std::vector<TerminfoKey> keys = [] {
    std::vector<TerminfoKey> k;
    const std::pair<const char*, EditKey> plain[] = {
        {"khome", EditKey::kHome}, {"kcuu1", EditKey::kUp},    {"kpp", EditKey::kPgUp},
        {"kcub1", EditKey::kLeft}, {"kcuf1", EditKey::kRight}, {"kend", EditKey::kEnd},
        {"kcud1", EditKey::kDown}, {"knp", EditKey::kPgDn},    {"kich1", EditKey::kIns},
        {"kdch1", EditKey::kDel}};
    for (auto [name, e] : plain) k.push_back({name, edit_key(e, 0)});
    // extended names: kUP5 is Ctrl+Up; the digit is xterm's modifier parameter
    const std::pair<const char*, EditKey> ext[] = {
        {"kHOM", EditKey::kHome}, {"kUP", EditKey::kUp},     {"kPRV", EditKey::kPgUp},
        {"kLFT", EditKey::kLeft}, {"kRIT", EditKey::kRight}, {"kEND", EditKey::kEnd},
        {"kDN", EditKey::kDown},  {"kNXT", EditKey::kPgDn},  {"kIC", EditKey::kIns},
        {"kDC", EditKey::kDel}};
    for (auto [name, e] : ext) {
      k.push_back({name, edit_key(e, 0)});  // the shifted key
      // The digits 2 to 8 cover the combinations of Shift, Alt and Ctrl. "kUP2" is plain Up
      // because Shift is ignored, "kUP3" is Alt-Up, and "kUP7", Ctrl with Alt, is Alt-Up too.
      for (int p = 2; p <= 8; ++p)
        k.push_back({name + std::to_string(p), edit_key(e, xterm_mods(p))});
    }
    k.push_back({"kri", edit_key(EditKey::kUp, 0)});     // shifted up
    k.push_back({"kind", edit_key(EditKey::kDown, 0)});  // shifted down
    k.push_back({"kcbt", extended_key(scan::kTab)});
    k.push_back({"kent", 13});
    k.push_back({"kb2", extended_key(scan::kCentre)});
    // kf1-kf12 plain, then twelve each with Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift
    static constexpr int kGroupMods[] = {0, kModShift, kModCtrl, kModCtrl, kModAlt, kModAlt};
    for (int n = 1; n <= 63; ++n) {
      // kf13 falls in group 1 as Shift-F1 and kf25 in group 2 as Ctrl-F1. The last, kf63, has
      // group 62 / 12 = 5 and key 62 % 12 + 1 = 3, so it is Alt-F3 and stays within the six
      // groups.
      const int group = (n - 1) / 12;
      k.push_back({"kf" + std::to_string(n), function_key((n - 1) % 12 + 1, kGroupMods[group])});
    }
    return k;
  }();
  return keys;
}

}  // namespace kelpo
