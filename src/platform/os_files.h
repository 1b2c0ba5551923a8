#pragma once
// Open files as the machine gives them: descriptors, positioned reads and writes, and the
// few calls the file layer builds its DOS handles on. Errors are DOS codes (0 = success).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelpo {

struct FileIdentity {
  uint64_t device;
  uint64_t inode;
  bool operator==(const FileIdentity&) const = default;
};

// Files opened for writing or created in `dir` or below it (the work directories, which hold
// what packets bring) are never reached through a link: a link from a packet would lead the
// write anywhere. An empty `dir` ends this.
void os_refuse_links_below(const std::string& dir);

// `access`: 0 read, 1 write, 2 read and write. The path must already be resolved.
// Directories are refused with "access denied", as DOS does.
int os_open(const std::string& path, int access, int16_t& error);
// A new or truncated file, read and write; `read_only` gives it no write permission.
int os_create(const std::string& path, bool read_only, int16_t& error);
int16_t os_close(int fd);

// Reads and writes at an offset; both keep going until done. A short count comes back with
// `error` set when the machine reported one (0 at the end of the file).
int64_t os_read_at(int fd, void* buffer, std::size_t count, int64_t offset, int16_t& error);
int64_t os_write_at(int fd, const void* buffer, std::size_t count, int64_t offset, int16_t& error);
// The same write touching no state of the program (no archive attribute noted, no fault
// injected), for a thread of its own; its caller notes the write with archive_note_write.
int64_t os_write_at_raw(int fd, const void* buffer, std::size_t count, int64_t offset,
                        int16_t& error);

int16_t os_truncate(int fd, int64_t length);
int16_t os_sync(int fd);
int64_t os_length(int fd, int16_t& error);  // -1 on error
int16_t os_identity(int fd, FileIdentity& out);
// Gives `to` the modification time of `from`.
int16_t os_copy_mtime(int from, int to);

int16_t os_unlink(const std::string& path);
// Refuses to replace an existing destination ("access denied"), as DOS does.
int16_t os_rename(const std::string& from, const std::string& to);
// Puts `from` in the place of `to` in one step, replacing whatever `to` names (both paths
// already resolved): a reader sees either the old file or the new one.
int16_t os_replace(const std::string& from, const std::string& to);

// The bytes a user may still write on the file system of `dir`; -1 when it cannot be told.
int64_t os_free_space(const std::string& dir);

// Removes every entry of `dir` that is not a plain file: links, devices, pipes and sockets,
// and directories with all they hold, never following a link. Their names go to `removed`.
int16_t os_remove_non_plain(const std::string& dir, std::vector<std::string>& removed);

}  // namespace kelpo
