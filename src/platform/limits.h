#pragma once
// How many files the program may hold open.

namespace kelpo {

// The soft limit on open descriptors.
int system_file_count();

// Raises the soft limit to `wanted` (21 to 255), as far as the hard limit allows. 1 when the
// limit is at least `wanted` afterwards.
int raise_handle_limit(int wanted);

}  // namespace kelpo
