#pragma once
// Hosts: the bulletin boards and providers the user exchanges packets with, one information
// file per host and packet kind in the host directory, named after the host's ID.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "packets/bluewave_records.h"
#include "settings/program_files.h"
#include "storage/file_layer.h"

namespace kelpo {

constexpr int kHostIdLength = 8;

// One host of the list. The path is held whole: program homes are not limited to DOS paths.
struct HostEntry {
  char id[kHostIdLength + 1];  // the file's base name in capitals
  char path[kPathBufferSize];
  char date[9];
  // From the host's information header, trailing blanks removed.
  char system_name[sizeof(InfHeader::system_name)];
  char sysop[sizeof(InfHeader::sysop_name)];
  char packet_id[sizeof(InfHeader::packet_id)];  // the id when the header has none
  int16_t chosen;
  int16_t valid;  // the file holds a whole header; otherwise the header fields are empty
};

// Reads one host file; the fields of a short file stay empty and it is not valid.
HostEntry read_host_entry(const char* path, const char* file_name);

// Every host of the kind, ordered by ID without regard to letter case.
std::vector<HostEntry> build_host_list(int kind);

// Why an ID cannot name a host (a wildcard, or something that would lead its files out of
// the host directory), or nullptr when it can.
const char* host_id_refusal(const char* id);

// The information file of a new Internet or SOUP host: the header and its one area record.
using NewHostFile = std::array<uint8_t, kInfHeaderSize + kAreaInfoSize>;
NewHostFile new_host_information(const char* id, int kind, const char* user_name);

// Writes the information file of a new Internet or SOUP host; an existing one is kept.
// False (after "Disk full while processing header information") when it was not written
// whole.
bool create_host_information(const char* id, int kind);

// Asks for the ID of a new host; true with the ID in the settings' `host_id`.
bool new_host();

}  // namespace kelpo
