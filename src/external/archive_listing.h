#pragma once
// What an archive says it holds, read from its listing without unpacking it.

#include <cstdint>

namespace kelpo {

// The bytes the members of a zip archive (self-extracting ones too) take once unpacked, as its
// central directory lists them, zip64 sizes included. -1 when the file is no zip archive or
// its listing cannot be read: then nothing is known.
int64_t zip_unpacked_size(const char* path);

}  // namespace kelpo
