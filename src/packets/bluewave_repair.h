#pragma once
// Repairs made to an information header when it is loaded, the record geometry that follows
// from it, and the checks that keep file names taken from a packet inside the work directory.

#include <cstdint>

#include "packets/bluewave_records.h"

namespace kelpo {

// Lengths below their minimum are raised to it (header 1230, area record 80, MIX 14, FTI 186);
// reply limits of 0 or beyond the fields are widened (From/To 35, subject 71); trailing blanks
// leave the login name; the reader files are reduced to plain names (unsafe ones dropped, the
// rest moved up so the list still ends at its first empty entry); a packet id that is no plain
// name is emptied, so the host id is used in its place.
void repair_inf_header(InfHeader& header);

// Areas are read as 80 bytes at header length + n * 80, whatever the area record length says.
int32_t area_record_offset(const InfHeader& header, int32_t n);
// (file length - header length) / 80, rounded down; 0 for a file no longer than the header.
int32_t area_record_count(const InfHeader& header, int32_t file_length);

// A name a packet gives for a file of its own is used only when it is a plain name of at most
// 12 characters: no directory part, not "." or "..", no wildcard, no blank, ";" or "," (which
// would split a mask list), no control character. Directory parts ("/" or "\") are cut off
// first; blanks around the name are dropped. Returns false (and leaves "" in out, 13 bytes)
// when nothing acceptable remains.
bool plain_packet_file_name(const char* text, char* out);

// A packet or BBS id becomes file names in the upload and reply directories: it is kept when it
// is a plain name of at most 8 characters (blanks around it dropped), else emptied. Works in
// place on a 9-byte field.
void repair_packet_id(char* id);

}  // namespace kelpo
