#pragma once
// Keys: the PC scan codes that the key code sets are built on, their names (as key scripts and
// the probe write them), and the decoding of terminal input bytes into keys.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_backend.h"

namespace kelpo {

namespace scan {
constexpr int kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C, kCtrlAt = 0x03;
constexpr int kF1 = 0x3B;       // F1..F10: 0x3B..0x44
constexpr int kShiftF1 = 0x54;  // ..0x5D
constexpr int kCtrlF1 = 0x5E;   // ..0x67
constexpr int kAltF1 = 0x68;    // ..0x71
constexpr int kF11 = 0x85, kF12 = 0x86, kShiftF11 = 0x87, kShiftF12 = 0x88, kCtrlF11 = 0x89,
              kCtrlF12 = 0x8A, kAltF11 = 0x8B, kAltF12 = 0x8C;
constexpr int kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kCentre = 0x4C, kRight = 0x4D,
              kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
constexpr int kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75, kCtrlPgDn = 0x76,
              kCtrlHome = 0x77, kCtrlPgUp = 0x84, kCtrlUp = 0x8D, kCtrlDown = 0x91, kCtrlIns = 0x92,
              kCtrlDel = 0x93, kCtrlTab = 0x94;
constexpr int kAltHome = 0x97, kAltUp = 0x98, kAltPgUp = 0x99, kAltLeft = 0x9B, kAltRight = 0x9D,
              kAltEnd = 0x9F, kAltDown = 0xA0, kAltPgDn = 0xA1, kAltIns = 0xA2, kAltDel = 0xA3,
              kAltTab = 0xA5;
}  // namespace scan

constexpr RawKey extended_key(int scan_code) {
  return 0x8000 | scan_code;
}

enum KeyModifier { kModShift = 1, kModAlt = 2, kModCtrl = 4 };

// The editing keys in PC order, for modifier tables.
enum class EditKey { kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel };
RawKey edit_key(EditKey k, int modifiers);
RawKey function_key(int n, int modifiers);  // n 1-12
// Alt with a character key (letters of either case, digits, the punctuation of the main
// block, Enter, Backspace, Tab, Esc); kNoKey when the PC keyboard has no such key.
RawKey alt_key(uint8_t ch);

// "Enter", "F5", "Shift-F1", "Ctrl-Left", "Alt-x", "Ctrl-x", "Space", ...; kNoKey if unknown.
RawKey key_by_name(std::string_view name);
// The name key_by_name reads back; a printable character is itself.
std::string key_name(RawKey key);

struct DecodedKey {
  enum Status { kKey, kSkipped, kIncomplete } status;
  RawKey key = kNoKey;
  size_t length = 0;  // bytes used (kKey, kSkipped)
};

// Turns terminal input into keys. Knows the common xterm, tmux and Linux console sequences;
// sequences read from the terminal description are added on top and win.
class KeyDecoder {
 public:
  void add_sequence(const std::string& bytes, RawKey key);
  // Decodes the first key of `bytes`. `final` says no more bytes are coming (the short wait
  // after an ESC is over): a lone ESC is then Esc and a cut sequence is taken as it stands.
  DecodedKey decode(std::string_view bytes, bool final) const;

 private:
  std::map<std::string, RawKey, std::less<>> sequences_;
};

// The terminfo capability names of keys (kcuu1, kf13, kLFT5, ...) and the key each stands for.
struct TerminfoKey {
  std::string name;
  RawKey key;
};
const std::vector<TerminfoKey>& terminfo_keys();

}  // namespace kelpo
