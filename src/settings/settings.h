#pragma once
// Reading the settings file into the settings record at start-up, and writing the record back
// into the file when the user saves the configuration.

#include <string>

#include "settings/config_record.h"
#include "settings/ini_file.h"

namespace kelpo {

enum class SettingsDirection { kRead, kWrite };

// The header of the section that holds the user's full name (`name`).
constexpr const char* kUserSection = "[USER]";

// Walks every key of the settings file in its fixed order. Reading takes each key present into
// its field (absent keys and sections leave the field alone). Writing stores every field into
// its key, appending a missing key at the end of its section; a missing section is not
// created.
void transfer_settings(IniFile& ini, ConfigRecord& record, SettingsDirection direction);

// The start-up load: the version check, the walk and the repairs that follow it. False (after
// a message) when the file is missing, unreadable or of another version.
bool load_settings(const std::string& ini_path, ConfigRecord& record);

// Writes the record back into the settings file the program was started with (or the one
// named), keeping everything else in it. False (after a message) when it was not saved.
bool save_settings(ConfigRecord& record);
bool save_settings(const std::string& ini_path, ConfigRecord& record);

// The Internet address of a Fidonet user under the Fidonet-to-Internet gateway convention:
// "first.last@p7.f6.n345.z2" + fidonet_gateway_domain(), at most 99 characters.
std::string fidonet_internet_address(const char* fido_address, const char* name);
const char* fidonet_gateway_domain();  // ".fidonet.org"

// Where the messages of this module go; the default writes the text and "\n" to stderr. The
// start-up replaces it with a message box once the screen is up. Returns the previous hook.
using SettingsMessageHook = void (*)(const char* text);
SettingsMessageHook set_settings_message_hook(SettingsMessageHook hook);

}  // namespace kelpo
