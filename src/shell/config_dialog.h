#pragma once
// The configuration dialog of the Edit menu: a list of categories at the left and, for the
// chosen one, a form, a list of switches or the colours with a sample message at the right.

#include "shell/config_panels.h"

namespace kelpo {

// The Configuration command: runs the dialog on a copy of the settings, makes the copy the
// settings in force (there is no cancel) and asks whether to write them into the settings file.
void configure();

// The dialog alone, until Quit or Esc in the category list; `copy` holds what was edited.
void run_config_dialog(ConfigCopy& copy);

}  // namespace kelpo
