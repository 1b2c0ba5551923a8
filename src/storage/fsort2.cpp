// Module fsort2: the in-memory element sort and the sort of record references by file keys.
#include "storage/fsort2.h"

#include <algorithm>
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

// The keys of every record the references name, read once and held by record number. Holding
// them all (at most 65536 records, as record numbers are 16-bit) keeps every comparison off the
// disk, however long the list.
class KeyCache {
 public:
  // `number_offset` >= 0: each record also holds a 16-bit little-endian number that far behind
  // the start of its key; it is read with the key, in the same read.
  KeyCache(const SortReference* refs, std::size_t count, int key_size, int number_offset = -1)
      : stride_(key_size + 1), number_offset_(number_offset) {
    records_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) records_.push_back(refs[i].record);
    std::sort(records_.begin(), records_.end());
    records_.erase(std::unique(records_.begin(), records_.end()), records_.end());
    keys_.assign(records_.size() * stride_, 0);
    if (number_offset_ >= 0) numbers_.assign(records_.size(), 0);
  }

  // Reads every key in record order; false as soon as one cannot be read whole.
  bool load(Handle file, int32_t record_length, int32_t record0_offset) {
    const int key_size = static_cast<int>(stride_) - 1;
    const int span = number_offset_ >= 0 ? std::max(key_size, number_offset_ + 2) : key_size;
    std::vector<char> buffer(static_cast<std::size_t>(span));
    for (std::size_t i = 0; i < records_.size(); ++i) {
      int64_t at = int64_t{record0_offset} + int64_t{records_[i]} * record_length;
      if (at > INT32_MAX || file_seek(file, static_cast<int32_t>(at), 0) != at) return false;
      if (number_offset_ < 0) {
        if (file_read(file, &keys_[i * stride_], key_size) != key_size) return false;
        continue;
      }
      if (file_read(file, buffer.data(), span) != span) return false;
      std::memcpy(&keys_[i * stride_], buffer.data(), static_cast<std::size_t>(key_size));
      const auto* n = reinterpret_cast<const unsigned char*>(buffer.data() + number_offset_);
      numbers_[i] = static_cast<uint16_t>(n[0] | n[1] << 8);
    }
    return true;
  }

  // The key and the number together, found by one bisection.
  const char* key_of(uint16_t record, uint16_t& number) const {
    auto it = std::lower_bound(records_.begin(), records_.end(), record);
    const auto i = static_cast<std::size_t>(it - records_.begin());
    number = numbers_.empty() ? 0 : numbers_[i];
    return &keys_[i * stride_];
  }

  // Found by bisection on the record number; every reference's record is present.
  const char* key_of(uint16_t record) const {
    auto it = std::lower_bound(records_.begin(), records_.end(), record);
    return &keys_[static_cast<std::size_t>(it - records_.begin()) * stride_];
  }

 private:
  std::size_t stride_;
  int number_offset_;
  std::vector<uint16_t> records_;
  std::vector<char> keys_;
  std::vector<uint16_t> numbers_;
};

struct KeyedReference {
  SortReference ref;
  const char* key;
};

struct NumberedReference {
  const char* key;
  SortReference ref;
  uint32_t tie;  // the number, then the record number: one integer to compare
};
static_assert(sizeof(NumberedReference) == 16);  // as small as the plain one: swaps stay cheap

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

int sort_by_file_key_then_number(Handle file, SortReference* refs, std::size_t count,
                                 int32_t record_length, int32_t record0_offset, int key_size,
                                 int number_offset, KeyCompare compare) {
  if (count < 2) return 1;
  if (!refs || !compare || key_size < 0 || record_length < 0 || record0_offset < 0 ||
      number_offset < 0)
    return 0;
  KeyCache cache(refs, count, key_size, number_offset);
  int32_t position = file_tell(file);
  if (position < 0) return 0;
  bool loaded = cache.load(file, record_length, record0_offset);
  file_seek(file, position, 0);
  if (!loaded) return 0;

  std::vector<NumberedReference> items(count);
  for (std::size_t i = 0; i < count; ++i) {
    items[i].ref = refs[i];
    uint16_t number = 0;
    items[i].key = cache.key_of(refs[i].record, number);
    items[i].tie = uint32_t{number} << 16 | refs[i].record;
  }
  // Keys first, as the plain sort does; then each run of equal keys by number and record,
  // integers held beside the key. Ordering the runs apart keeps the costly key comparisons
  // to the plain sort's few.
  sort_indexes(
      count, [&](std::size_t i, std::size_t j) { return compare(items[i].key, items[j].key); },
      [&](std::size_t i, std::size_t j) { std::swap(items[i], items[j]); });
  auto by_number = [](const NumberedReference& a, const NumberedReference& b) {
    return a.tie < b.tie;
  };
  // Keys of the same bytes are equal to any comparison, and that test is the cheaper one.
  const std::size_t stride = static_cast<std::size_t>(key_size) + 1;
  auto same = [&](const char* a, const char* b) {
    return std::memcmp(a, b, stride) == 0 || compare(a, b) == 0;
  };
  for (std::size_t start = 0, end; start < count; start = end) {
    end = start + 1;
    while (end < count && same(items[start].key, items[end].key)) ++end;
    if (end - start > 1) std::sort(items.begin() + start, items.begin() + end, by_number);
  }
  for (std::size_t i = 0; i < count; ++i) refs[i] = items[i].ref;
  return 1;
}

}  // namespace kelpo
