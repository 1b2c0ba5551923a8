// The two keyboard readers and their key code sets.

#include "platform/keyboard.h"
#include "platform/scripted_screen.h"
#include "tui/screen.h"
#include "tui/screen_state.h"

namespace kelpo {

using namespace screen_detail;

namespace {

bool is_f11_f12(RawKey k) {
  return (k & 0x8000) && (k & 0xFF) >= scan::kF11 && (k & 0xFF) <= scan::kAltF12;
}

// ticks as the backend takes them: < 0 without limit, 0 only a look
RawKey next_key(int ticks) {
  // Flushes first, so that the user sees all drawing before the wait, and records the key
  // untranslated, even one that read_menu_key then passes over.
  ScreenState& s = state();
  if (!s.backend) throw ScriptEnded();  // a key read with no display at all
  screen_flush();
  RawKey k = s.backend->wait_key(ticks);
  if (k != kNoKey) s.last_menu_key = static_cast<KeyCode>(k);
  return k;
}

}  // namespace

KeyCode menu_key_to_translated(KeyCode menu_key) {
  // The 16-bit cast keeps a negative KeyCode from spreading its sign into the tests below. Codes
  // without the 0x8000 bit are characters and return unchanged.
  const int k = static_cast<uint16_t>(menu_key);
  if (!(k & 0x8000)) return menu_key;
  const int sc = k & 0xFF;
  if (sc == scan::kF1) return key::kF1;
  // F1 has a code of its own, so the run starts at F2 with -1; F3 lies two past F1 and gives -2.
  if (sc > scan::kF1 && sc <= scan::kF1 + 9) return static_cast<KeyCode>(-(sc - scan::kF1));
  if (sc >= scan::kShiftF1 && sc <= scan::kShiftF1 + 9)
    return static_cast<KeyCode>(-10 - (sc - scan::kShiftF1));
  if (sc >= scan::kCtrlF1 && sc <= scan::kCtrlF1 + 9)
    return static_cast<KeyCode>(-20 - (sc - scan::kCtrlF1));
  if (sc >= scan::kAltF1 && sc <= scan::kAltF1 + 9)
    return static_cast<KeyCode>(-30 - (sc - scan::kAltF1));
  // Plain, Shift, Ctrl and Alt pairs follow each other, F11 before F12, so Shift+F11 is two past
  // F11 and gives -42.
  if (sc >= scan::kF11 && sc <= scan::kAltF12) return static_cast<KeyCode>(-40 - (sc - scan::kF11));
  switch (sc) {
    case scan::kHome:
      return key::kHome;
    case scan::kUp:
      return key::kUp;
    case scan::kPgUp:
      return key::kPgUp;
    case scan::kLeft:
      return key::kLeft;
    case scan::kRight:
      return key::kRight;
    case scan::kEnd:
      return key::kEnd;
    case scan::kDown:
      return key::kDown;
    case scan::kPgDn:
      return key::kPgDn;
    case scan::kIns:
      return key::kIns;
    case scan::kDel:
      return key::kDel;
    case scan::kCtrlLeft:
      return key::kCtrlLeft;
    case scan::kCtrlRight:
      return key::kCtrlRight;
    case scan::kCtrlEnd:
      return key::kCtrlEnd;
    case scan::kCtrlPgDn:
      return key::kCtrlPgDn;
    case scan::kCtrlHome:
      return key::kCtrlHome;
    case scan::kCtrlPgUp:
      return key::kCtrlPgUp;
    default:
      // What is left counts as an Alt key: scan code 17 gives 273, kAltW.
      return static_cast<KeyCode>(key::kAltBase + sc);
  }
}

// The F11 and F12 forms do not reach menus: the reader passes over them.
KeyCode read_menu_key() {
  for (;;) {
    RawKey k = next_key(-1);
    if (k != kNoKey && !is_f11_f12(k)) return static_cast<KeyCode>(k);
  }
}

KeyCode read_key() {
  RawKey k;
  do k = next_key(-1);
  while (k == kNoKey);
  KeyCode t = menu_key_to_translated(static_cast<KeyCode>(k));
  // Only this reader turns Del into Esc; poll_key and take_pending_key still report Del.
  if (t == key::kDel && state().del_as_esc) t = key::kEsc;
  return t;
}

// Negative ticks only look, like take_pending_key.
KeyCode poll_key(int ticks) {
  // The backend's meanings are swapped here: 0 from the caller waits without limit (-1), a
  // negative value becomes 0, and a positive one passes as it is.
  RawKey k = next_key(ticks == 0 ? -1 : ticks < 0 ? 0 : ticks);
  return k == kNoKey ? KeyCode{0} : menu_key_to_translated(static_cast<KeyCode>(k));
}

KeyCode take_pending_key() {
  return poll_key(-1);
}

KeyCode last_menu_key() {
  return state().last_menu_key;
}

void set_use_del_as_esc(bool on) {
  state().del_as_esc = on;
}

}  // namespace kelpo
