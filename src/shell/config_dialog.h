#pragma once
// The configuration dialog of the Edit menu: a list of categories at the left and, for the
// chosen one, a form, a list of switches or the colours with a sample message at the right.

#include "shell/config_panels.h"

namespace kelpo {

// The Configuration command: runs the dialog on a copy of the settings, makes the copy the
// settings in force (there is no cancel) and asks whether to write them into the settings file.
void configure();

// The dialog alone, until Quit or Esc in the category list, on `copy`, which holds what was
// edited when it returns. A converted field left as it was shown keeps its value, so a number
// wider than its field survives.
void run_config_dialog(ConfigRecord& copy);

}  // namespace kelpo
