// Module fsort2: the in-memory element sort and the sort of record references by file keys.
#include "storage/fsort2.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace kelpo {

SortProgressHook sort_progress_hook = nullptr;

namespace {

void report_progress() {
  if (sort_progress_hook) sort_progress_hook();
}

// Quicksort over element indexes, given compare(i, j) and swap(i, j). The pivot is the median
// of the first, middle and last elements and the partition stops on equal keys, so ordered,
// reversed and all-equal input split evenly; the smaller side recurses and the larger loops, and
// past a depth limit the range is heap-sorted, so no input goes quadratic or deep.
template <class Compare, class Swap>
class IndexSort {
 public:
  IndexSort(Compare compare, Swap swap) : compare_(compare), swap_(swap) {}

  void run(std::size_t count) {
    if (count < 2) return;
    int depth = 0;
    for (std::size_t n = count; n > 1; n >>= 1) depth += 2;
    sort_range(0, count - 1, depth);
  }

 private:
  static constexpr std::size_t kSmallRange = 16;

  void sort_range(std::size_t lo, std::size_t hi, int depth) {
    while (hi > lo) {
      if (hi - lo < kSmallRange) {
        insertion_sort(lo, hi);
        return;
      }
      if (depth-- == 0) {
        heap_sort(lo, hi);
        return;
      }
      std::size_t m = partition(lo, hi);
      if (m - lo < hi - m) {
        if (m > lo) sort_range(lo, m - 1, depth);
        lo = m + 1;
      } else {
        if (m < hi) sort_range(m + 1, hi, depth);
        hi = m - 1;  // m > lo here, since the other side is not larger
      }
    }
  }

  // Returns the pivot's final place.
  std::size_t partition(std::size_t lo, std::size_t hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (compare_(mid, lo) < 0) swap_(mid, lo);
    if (compare_(hi, lo) < 0) swap_(hi, lo);
    if (compare_(hi, mid) < 0) swap_(hi, mid);
    swap_(lo, mid);  // the median is the pivot, at lo; hi holds a key not below it
    std::size_t i = lo, j = hi + 1;
    for (;;) {
      report_progress();
      while (compare_(++i, lo) < 0)
        if (i == hi) break;
      while (compare_(lo, --j) < 0)
        if (j == lo) break;
      if (i >= j) break;
      swap_(i, j);
    }
    swap_(lo, j);
    return j;
  }

  void insertion_sort(std::size_t lo, std::size_t hi) {
    for (std::size_t i = lo + 1; i <= hi; ++i)
      for (std::size_t j = i; j > lo && compare_(j - 1, j) > 0; --j) swap_(j - 1, j);
  }

  void heap_sort(std::size_t lo, std::size_t hi) {
    std::size_t n = hi - lo + 1;
    for (std::size_t root = n / 2; root-- > 0;) sift_down(lo, root, n);
    for (std::size_t end = n - 1; end > 0; --end) {
      report_progress();
      swap_(lo, lo + end);
      sift_down(lo, 0, end);
    }
  }

  void sift_down(std::size_t base, std::size_t root, std::size_t n) {
    for (std::size_t child; (child = 2 * root + 1) < n; root = child) {
      if (child + 1 < n && compare_(base + child, base + child + 1) < 0) ++child;
      if (compare_(base + root, base + child) >= 0) return;
      swap_(base + root, base + child);
    }
  }

  Compare compare_;
  Swap swap_;
};

template <class Compare, class Swap>
void sort_indexes(std::size_t count, Compare compare, Swap swap) {
  IndexSort<Compare, Swap>(compare, swap).run(count);
}

}  // namespace

void sort_in_memory(void* array, std::size_t count, std::size_t element_size,
                    ElementCompare compare) {
  if (count < 2 || !array || element_size == 0 || !compare) return;
  auto* base = static_cast<unsigned char*>(array);
  std::vector<unsigned char> scratch(element_size);
  auto at = [&](std::size_t i) { return base + i * element_size; };
  sort_indexes(
      count, [&](std::size_t i, std::size_t j) { return compare(at(i), at(j)); },
      [&](std::size_t i, std::size_t j) {
        if (i == j) return;
        std::memcpy(scratch.data(), at(i), element_size);
        std::memcpy(at(i), at(j), element_size);
        std::memcpy(at(j), scratch.data(), element_size);
      });
}

namespace {

// Reads [offset, offset + span) of every record, in offset order, through blocks of up to
// kReadBlock bytes: a dense run of records costs one read per block, a lone one a read of its
// own span only. A block ends where the next record lies more than kReadGap bytes past the
// last one taken: a sparse list (the personal mail of a large packet) would otherwise read the
// whole file between its records.
constexpr int64_t kReadBlock = 1 << 20;
constexpr int64_t kReadGap = 16 * 1024;

template <class Take>
bool read_record_spans(Handle file, const uint32_t* offsets, std::size_t count, int span,
                       Take take) {
  std::vector<uint32_t> by_offset;
  const bool ascending = std::is_sorted(offsets, offsets + count);
  if (!ascending) {
    by_offset.resize(count);
    for (std::size_t i = 0; i < count; ++i) by_offset[i] = static_cast<uint32_t>(i);
    std::stable_sort(by_offset.begin(), by_offset.end(),
                     [&](uint32_t a, uint32_t b) { return offsets[a] < offsets[b]; });
  }
  auto nth = [&](std::size_t k) { return ascending ? k : std::size_t{by_offset[k]}; };
  std::vector<char> block;
  int64_t block_start = 0, block_end = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t i = nth(k);
    const int64_t at = offsets[i];
    if (at + span > INT32_MAX) return false;
    if (at < block_start || at + span > block_end) {
      // As far as the following records reach within one block.
      int64_t end = at + span;
      for (std::size_t j = k + 1; j < count; ++j) {
        const int64_t next_end = int64_t{offsets[nth(j)]} + span;
        if (next_end - at > kReadBlock || next_end > INT32_MAX || next_end - end > kReadGap) break;
        end = std::max(end, next_end);
      }
      block.resize(static_cast<std::size_t>(end - at));
      if (file_seek(file, static_cast<int32_t>(at), 0) != at) return false;
      const int want = static_cast<int>(end - at);
      const int got = file_read(file, block.data(), want);
      if (got < span) return false;
      block_start = at;
      block_end = at + got;
    }
    take(i, block.data() + (at - block_start));
  }
  return true;
}

// The keys of every record the references name, read once and held by record number. Holding
// them all (at most 65536 records, as record numbers are 16-bit) keeps every comparison off the
// disk, however long the list.
class KeyCache {
 public:
  KeyCache(const SortReference* refs, std::size_t count, int key_size) : stride_(key_size + 1) {
    records_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) records_.push_back(refs[i].record);
    std::sort(records_.begin(), records_.end());
    records_.erase(std::unique(records_.begin(), records_.end()), records_.end());
    keys_.assign(records_.size() * stride_, 0);
  }

  // Reads every key in one pass; false when one cannot be read whole.
  bool load(Handle file, int32_t record_length, int32_t record0_offset) {
    const int key_size = static_cast<int>(stride_) - 1;
    std::vector<uint32_t> offsets(records_.size());
    for (std::size_t i = 0; i < records_.size(); ++i) {
      const int64_t at = int64_t{record0_offset} + int64_t{records_[i]} * record_length;
      if (at > INT32_MAX) return false;
      offsets[i] = static_cast<uint32_t>(at);
    }
    return read_record_spans(
        file, offsets.data(), offsets.size(), key_size, [&](std::size_t i, const char* key) {
          std::memcpy(&keys_[i * stride_], key, static_cast<std::size_t>(key_size));
        });
  }

  // Found by bisection on the record number; every reference's record is present.
  const char* key_of(uint16_t record) const {
    auto it = std::lower_bound(records_.begin(), records_.end(), record);
    return &keys_[static_cast<std::size_t>(it - records_.begin()) * stride_];
  }

 private:
  std::size_t stride_;
  std::vector<uint16_t> records_;
  std::vector<char> keys_;
};

struct KeyedReference {
  SortReference ref;
  const char* key;
};

}  // namespace

int sort_by_file_key(Handle file, SortReference* refs, std::size_t count, int32_t record_length,
                     int32_t record0_offset, int key_size, KeyCompare compare) {
  if (count < 2) return 1;
  if (!refs || !compare || key_size < 0 || record_length < 0 || record0_offset < 0) return 0;
  KeyCache cache(refs, count, key_size);
  int32_t position = file_tell(file);
  if (position < 0) return 0;
  bool loaded = cache.load(file, record_length, record0_offset);
  file_seek(file, position, 0);
  if (!loaded) return 0;

  std::vector<KeyedReference> items(count);
  for (std::size_t i = 0; i < count; ++i) items[i] = {refs[i], cache.key_of(refs[i].record)};
  sort_indexes(
      count, [&](std::size_t i, std::size_t j) { return compare(items[i].key, items[j].key); },
      [&](std::size_t i, std::size_t j) { std::swap(items[i], items[j]); });
  for (std::size_t i = 0; i < count; ++i) refs[i] = items[i].ref;
  return 1;
}

// Entries up to this many 8-byte words (the message list's keys take four) sort as numbers.
constexpr std::size_t kWordsPerItem = 4;

int sort_records_by_prepared_key(Handle file, const uint32_t* offsets, std::size_t count,
                                 const PreparedKeySort& how, std::vector<uint32_t>& order) {
  order.clear();
  if (count < 2) {
    if (count == 1) order.push_back(0);
    return 1;
  }
  if (!offsets || how.key_offset < 0 || how.key_size < 0 || count > UINT32_MAX) return 0;
  const bool numbered = how.number_offset >= 0;
  const int span = std::max(how.key_offset + how.key_size, numbered ? how.number_offset + 2 : 0);
  // Each entry: the prepared key, the tie number and the position, all big-endian, so that the
  // entry's bytes in order decide the whole order. Entries of up to four 8-byte words (the
  // message list's keys) are held as those words and compared as numbers: a list holds many
  // equal keys (a thread's subject), whose ties memcmp would take up byte by byte.
  const std::size_t key_size = static_cast<std::size_t>(how.key_size);
  const std::size_t stride = key_size + 2 + 4;
  const bool as_words = stride <= kWordsPerItem * 8;
  struct Item {
    std::array<uint64_t, kWordsPerItem> words;
    uint32_t position;
  };
  std::vector<Item> items(as_words ? count : 0);
  std::vector<unsigned char> entries(as_words ? 0 : count * stride);
  const int32_t position = file_tell(file);
  if (position < 0) return 0;
  const bool loaded =
      read_record_spans(file, offsets, count, span, [&](std::size_t i, const char* record) {
        unsigned char word_bytes[kWordsPerItem * 8] = {};
        unsigned char* e = as_words ? word_bytes : &entries[i * stride];
        if (how.prepare)
          how.prepare(record + how.key_offset, e, how.key_size);
        else
          std::memcpy(e, record + how.key_offset, key_size);
        const auto* n = reinterpret_cast<const unsigned char*>(record + how.number_offset);
        e[key_size] = numbered ? n[1] : 0;
        e[key_size + 1] = numbered ? n[0] : 0;
        for (int b = 0; b < 4; ++b)
          e[key_size + 2 + b] = static_cast<unsigned char>(i >> (24 - 8 * b));
        if (!as_words) return;
        Item& item = items[i];
        for (std::size_t w = 0; w < kWordsPerItem; ++w) {
          uint64_t word = 0;
          for (std::size_t b = w * 8; b < w * 8 + 8; ++b) word = word << 8 | word_bytes[b];
          item.words[w] = word;
        }
        item.position = static_cast<uint32_t>(i);
      });
  file_seek(file, position, 0);
  if (!loaded) return 0;

  // Every entry is distinct (it ends in its position), so no sort can leave ties in an order
  // of its own: std::sort's introsort is as safe as ours and needs no calls back per step. The
  // hook is told once, as a sort of the most a list holds takes milliseconds.
  report_progress();
  order.resize(count);
  if (as_words) {
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.words < b.words; });
    for (std::size_t i = 0; i < count; ++i) order[i] = items[i].position;
    return 1;
  }
  std::vector<const unsigned char*> refs(count);
  for (std::size_t i = 0; i < count; ++i) refs[i] = &entries[i * stride];
  std::sort(refs.begin(), refs.end(), [stride](const unsigned char* a, const unsigned char* b) {
    return std::memcmp(a, b, stride) < 0;
  });
  for (std::size_t i = 0; i < count; ++i)
    order[i] = static_cast<uint32_t>(static_cast<std::size_t>(refs[i] - entries.data()) / stride);
  return 1;
}

}  // namespace kelpo
