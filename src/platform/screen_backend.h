#pragma once
// What the cell screen needs from a display: cells out, keys in, the bell, the cursor, and
// handing the display to a child program. The screen module owns the cell buffer; a backend
// only shows it and reads the keyboard.

#include <memory>
#include <string>

#include "platform/cell.h"

namespace kelpo {

constexpr int kScreenCols = 80;
constexpr int kMinScreenRows = 25;

// A key as the keyboard reports it: a code page 437 character 1-255, or 0x8000 + the PC scan
// code for a key without a character (the menu key set). 0 is "no key".
using RawKey = int;
constexpr RawKey kNoKey = 0;

struct CursorState {
  int row = 0;
  int col = 0;
  bool visible = true;
  int shape = 0;  // 0 underline, 1 lower half, 2 upper half, 4 full block
  bool operator==(const CursorState&) const = default;
};

class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;
  virtual int rows() const = 0;  // fixed for the whole run
  virtual bool mono() const = 0;
  // Shows `cells` (rows() x kScreenCols) and the cursor: one flush of the changed cells.
  virtual void present(const Cell* cells, const CursorState& cursor) = 0;
  // ticks < 0 waits without limit, 0 only looks, > 0 waits that many 1/18.2 s ticks.
  virtual RawKey wait_key(int ticks) = 0;
  virtual void bell() = 0;
  virtual void suspend() = 0;  // the terminal goes to a child program
  virtual void resume() = 0;   // ... and comes back; the next present repaints everything
  virtual void close() = 0;    // the terminal is given back for good
  int flush_count() const { return flushes_; }
  long cells_sent() const { return cells_sent_; }

 protected:
  int flushes_ = 0;
  long cells_sent_ = 0;
};

}  // namespace kelpo
