#pragma once
// The snapshot an in-process scripted screen took under a name; a missing one fails the test
// and gives an empty screen.

#include <gtest/gtest.h>

#include <string>

#include "platform/scripted_screen.h"

namespace kelpo::test {

inline const ScreenSnapshot& snap(const std::string& name) {
  static const ScreenSnapshot empty;
  const ScreenSnapshot* s = find_snapshot(name);
  if (!s) ADD_FAILURE() << "no snapshot " << name;
  return s ? *s : empty;
}

}  // namespace kelpo::test
