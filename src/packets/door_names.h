#pragma once
// The door whose packets offer neither offline configuration nor file requests: its name
// stands in the information header's `creator` bytes.

namespace kelpo {

constexpr const char* kOtherDoorName = "MKDOOR";
// Whether a `creator` text (at most its ten bytes are looked at) names that door.
bool names_other_door(const char* creator);

}  // namespace kelpo
