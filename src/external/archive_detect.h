#pragma once
// Which archiver made a file, told from its first bytes (and, for a self-extracting program,
// from bytes at the offsets where the archivers' stubs put the archive).

namespace kelpo {

enum ArchiveKind : int {
  kArchiveUnreadable = -1,  // cannot be opened, or empty
  kArchiveUnknown = 0,
  kArchiveArc = 1,  // ARC, method 20 or less (not 10 or 11)
  kArchiveZoo = 2,
  kArchiveArj = 3,
  kArchiveLhaOld = 4,  // LHA, method letter "0", "1" or lower
  kArchiveLha = 5,     // LHA, method letter above "1"
  kArchiveZip = 6,
  kArchivePak = 7,     // ARC header with method 10 or 11
  kArchiveArcNew = 8,  // ARC with a method above 20
  kArchiveSfxArj = 10,
  kArchiveSfxLha = 11,
  kArchiveSfxLha2 = 12,
  kArchiveSfxZip = 13,
  kArchiveUc2 = 17,
  kArchiveRar = 18,
};

ArchiveKind detect_archive(const char* path);

}  // namespace kelpo
