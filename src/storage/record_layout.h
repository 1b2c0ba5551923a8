#pragma once
// Binary records on disk are described once. Each record has a function
//
//   template <class V> constexpr void describe(V& v, Record& r) { v.u16(6, r.total); ... }
//
// that names every field with its offset and width, and the visitors below run it in either
// direction: RecordReader fills the record from its bytes, RecordWriter puts the record into
// them, FieldFinder looks up where one field lies. So reading and writing cannot drift apart,
// and code that must touch a field in raw bytes takes its place from the description
// (field_of) instead of repeating the number. Everything is inline templates: a record is read
// or written as fast as hand-written field code.
//
// Field kinds, the same for every visitor; integers are little-endian:
//   u8, u16, u32 (at, value)
//   text (at, width, char[N])        a NUL-terminated text in `width` bytes, held in N >= width
//                                    bytes: read copies the width bytes and ends the text at
//                                    the latest in the field's last byte (N == width) or just
//                                    after it (N == width + 1); written back as its width bytes
//   texts (at, width, char[R][N])    R such texts one after another
//   blank_text (at, width, char[N])  a blank-padded text (N == width + 1): read with its blanks
//                                    and terminated (a NUL inside ends it early); written up
//                                    to its NUL and padded with blanks
//   bytes (at, uint8_t[N])           N bytes carried as they are

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace kelpo {

// --- little-endian fields in byte buffers ---
inline uint16_t get_le16(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | (at[1] << 8));
}
inline uint32_t get_le32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
         (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}
inline void put_le16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
inline void put_le32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Where a field lies in its record.
struct FieldSpan {
  int offset = -1;
  int width = 0;
  constexpr int end() const { return offset + width; }
};

// Fills a record from a buffer that holds the whole record.
class RecordReader {
 public:
  explicit RecordReader(const uint8_t* bytes) : b_(bytes) {}
  void u8(int at, uint8_t& f) const { f = b_[at]; }
  void u16(int at, uint16_t& f) const { f = get_le16(b_ + at); }
  void u32(int at, uint32_t& f) const { f = get_le32(b_ + at); }
  template <std::size_t N>
  void text(int at, int width, char (&f)[N]) const {
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(width), N);
    std::memcpy(f, b_ + at, n);
    f[std::min(n, N - 1)] = 0;
  }
  template <std::size_t R, std::size_t N>
  void texts(int at, int width, char (&f)[R][N]) const {
    for (std::size_t i = 0; i < R; ++i) text(at + static_cast<int>(i) * width, width, f[i]);
  }
  template <std::size_t N>
  void blank_text(int at, int width, char (&f)[N]) const {
    // The text ends at its first NUL, if it has one: bytes after it are not looked at.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(width), N - 1);
    std::memcpy(f, b_ + at, n);
    f[n] = 0;
  }
  template <std::size_t N>
  void bytes(int at, uint8_t (&f)[N]) const {
    std::memcpy(f, b_ + at, N);
  }

 private:
  const uint8_t* b_;
};

// Puts a record into a buffer that holds the whole record; bytes no field names stay as they
// were.
class RecordWriter {
 public:
  explicit RecordWriter(uint8_t* bytes) : b_(bytes) {}
  void u8(int at, const uint8_t& f) const { b_[at] = f; }
  void u16(int at, const uint16_t& f) const { put_le16(b_ + at, f); }
  void u32(int at, const uint32_t& f) const { put_le32(b_ + at, f); }
  template <std::size_t N>
  void text(int at, int width, const char (&f)[N]) const {
    std::memcpy(b_ + at, f, std::min<std::size_t>(static_cast<std::size_t>(width), N));
  }
  template <std::size_t R, std::size_t N>
  void texts(int at, int width, const char (&f)[R][N]) const {
    for (std::size_t i = 0; i < R; ++i) text(at + static_cast<int>(i) * width, width, f[i]);
  }
  template <std::size_t N>
  void blank_text(int at, int width, const char (&f)[N]) const {
    std::memset(b_ + at, ' ', static_cast<std::size_t>(width));
    for (int i = 0; i < width && static_cast<std::size_t>(i) < N && f[i]; ++i)
      b_[at + i] = static_cast<uint8_t>(f[i]);
  }
  template <std::size_t N>
  void bytes(int at, const uint8_t (&f)[N]) const {
    std::memcpy(b_ + at, f, N);
  }

 private:
  uint8_t* b_;
};

// Finds the place of the field at `target` (an address inside the record being described).
class FieldFinder {
 public:
  constexpr explicit FieldFinder(const void* target) : target_(target) {}
  constexpr void u8(int at, const uint8_t& f) { note(at, 1, &f); }
  constexpr void u16(int at, const uint16_t& f) { note(at, 2, &f); }
  constexpr void u32(int at, const uint32_t& f) { note(at, 4, &f); }
  template <std::size_t N>
  constexpr void text(int at, int width, const char (&f)[N]) {
    note(at, width, &f);
  }
  template <std::size_t R, std::size_t N>
  constexpr void texts(int at, int width, const char (&f)[R][N]) {
    note(at, width * static_cast<int>(R), &f);
  }
  template <std::size_t N>
  constexpr void blank_text(int at, int width, const char (&f)[N]) {
    note(at, width, &f);
  }
  template <std::size_t N>
  constexpr void bytes(int at, const uint8_t (&f)[N]) {
    note(at, static_cast<int>(N), &f);
  }
  constexpr FieldSpan found() const { return found_; }

 private:
  constexpr void note(int at, int width, const void* field) {
    if (field == target_) found_ = {at, width};
  }
  const void* target_;
  FieldSpan found_;
};

// The record's bytes, zero-padded when the input is short, cut when it is longer.
template <std::size_t N>
std::array<uint8_t, N> padded_record(std::span<const uint8_t> bytes) {
  std::array<uint8_t, N> out{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), N), out.begin());
  return out;
}

template <class Record>
void read_record(const uint8_t* bytes, Record& record) {
  RecordReader v(bytes);
  describe(v, record);
}

template <class Record>
void write_record(const Record& record, uint8_t* bytes) {
  RecordWriter v(bytes);
  // The writer only reads the fields; describe takes the record as it is for both directions.
  describe(v, const_cast<Record&>(record));
}

// The place of one field of a record, from the record's description:
//   constexpr FieldSpan kSlot = field_of(&InfHeader::archiver_slot);
template <class Record, class Member>
constexpr FieldSpan field_of(Member Record::*member) {
  Record record{};
  FieldFinder v(&(record.*member));
  describe(v, record);
  return v.found();
}

}  // namespace kelpo
