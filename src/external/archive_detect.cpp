/*
 * Recognises an archive's format from its content, without looking at the file name's extension.
 * One read of the leading bytes is tested against each signature in turn, and a DOS executable is
 * probed further at fixed offsets for an archive behind its stub. The file is open only during the
 * call.
 */
#include "external/archive_detect.h"

#include <cstdint>

#include "storage/file_layer.h"

namespace kelpo {

namespace {

constexpr int kProbeSize = 127;

// An LHA header: its length byte, the checksum of that many bytes from the third on, and
// the method "-lh?-".
bool lha_header(const uint8_t* b, int n) {
  // The length test also guards the fixed fields up to b[6]. A length byte of 25 needs 27 bytes
  // read.
  if (n < 7 || b[0] + 2 > n) return false;
  unsigned sum = 0;
  for (int i = 0; i < b[0]; ++i) sum += b[2 + i];
  return (sum & 0xFF) == b[1] && b[2] == 0x2D && b[3] == 0x6C && b[4] == 0x68 && b[6] == 0x2D;
}

int read_at(Handle h, int32_t offset, uint8_t* buffer) {
  // A failed seek counts as nothing read, so the callers' length tests reject it.
  if (file_seek(h, offset, 0) != offset) return 0;
  int n = file_read(h, buffer, kProbeSize);
  return n < 0 ? 0 : n;
}

// Where the stubs of the self-extracting programs end and their archives begin.
ArchiveKind self_extracting_kind(Handle h) {
  uint8_t b[kProbeSize];
  int n = read_at(h, 14778, b);
  if (n >= 2 && b[0] == 0x60 && b[1] == 0xEA) return kArchiveSfxArj;
  // read_at fills b before lha_header looks at it, as arguments are evaluated first.
  if (lha_header(b, read_at(h, 1619, b))) return kArchiveSfxLha;
  if (lha_header(b, read_at(h, 1945, b))) return kArchiveSfxLha2;
  n = read_at(h, 12784, b);
  if (n >= 2 && b[0] == 'P' && b[1] == 'K') return kArchiveSfxZip;
  return kArchiveUnknown;
}

ArchiveKind kind_of(Handle h) {
  uint8_t b[kProbeSize];
  const int n = file_read(h, b, kProbeSize);
  if (n <= 0) return kArchiveUnreadable;
  // Tested first because the leading byte is a length: 26 is 0x1A, which the ARC test below would
  // claim. Methods "-lh0-" and "-lh1-" count as old.
  if (lha_header(b, n)) return b[5] > '1' ? kArchiveLha : kArchiveLhaOld;
  if (n >= 2) {
    if (b[0] == 0x60 && b[1] == 0xEA) return kArchiveArj;
    if (b[0] == 'P' && b[1] == 'K') return kArchiveZip;
  }
  if (n >= 3) {
    if (b[0] == 0x5A && b[1] == 0x4F && b[2] == 0x4F) return kArchiveZoo;
    if (b[0] == 0x55 && b[1] == 0x43 && b[2] == 0x32) return kArchiveUc2;
    if (b[0] == 0x52 && b[1] == 0x61 && b[2] == 0x72) return kArchiveRar;
  }
  if (n >= 25 && b[0] == 0x1A) {
    if (b[1] > 20) return kArchiveArcNew;
    if (b[1] == 10 || b[1] == 11) return kArchivePak;
    return kArchiveArc;
  }
  if (n >= 2 && b[0] == 'M' && b[1] == 'Z') return self_extracting_kind(h);
  return kArchiveUnknown;
}

}  // namespace

ArchiveKind detect_archive(const char* path) {
  if (!path || !*path) return kArchiveUnreadable;
  File h = File::open(path, kOpenReadShared);
  if (!h) return kArchiveUnreadable;
  ArchiveKind kind = kind_of(h.get());
  h.close();
  return kind;
}

}  // namespace kelpo
