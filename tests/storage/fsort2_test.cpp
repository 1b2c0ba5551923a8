#include "storage/fsort2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "storage/file_layer.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

long compares = 0;
long hook_calls = 0;

int compare_ints(const void* a, const void* b) {
  ++compares;
  int x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x < y ? -1 : x > y;
}

// Elements of an odd size (a key and a 3-byte tag naming its first place), so that a swap
// moving the wrong number of bytes shows.
constexpr std::size_t kOddSize = sizeof(int) + 3;

std::vector<int> sorted_copy(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(SortInMemory, OrdersAndKeepsEveryElement) {
  std::mt19937 rng(7);
  std::vector<int> random_dups(500);
  for (int& x : random_dups) x = static_cast<int>(rng() % 50);
  std::vector<std::vector<int>> inputs = {
      {2, 1}, {1, 1, 1}, {3, 1, 2}, {5, -3, 5, 0, -3, 9, 9, 1}, random_dups,
  };
  for (const auto& input : inputs) {
    std::vector<unsigned char> packed(input.size() * kOddSize);
    for (std::size_t i = 0; i < input.size(); ++i) {
      unsigned char* e = &packed[i * kOddSize];
      std::memcpy(e, &input[i], sizeof(int));
      e[4] = static_cast<unsigned char>(i);
      e[5] = static_cast<unsigned char>(i >> 8);
      e[6] = static_cast<unsigned char>(~i);
    }
    sort_in_memory(packed.data(), input.size(), kOddSize, compare_ints);
    std::vector<int> keys(input.size());
    std::vector<bool> seen(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
      const unsigned char* e = &packed[i * kOddSize];
      std::memcpy(&keys[i], e, sizeof(int));
      std::size_t first = e[4] | (std::size_t{e[5]} << 8);
      ASSERT_LT(first, input.size());
      ASSERT_EQ(e[6], static_cast<unsigned char>(~first)) << "element " << i << " torn";
      EXPECT_EQ(input[first], keys[i]) << "tag parted from its key";
      EXPECT_FALSE(seen[first]) << "element " << first << " twice";
      seen[first] = true;
    }
    EXPECT_EQ(keys, sorted_copy(input));
  }
}

TEST(SortInMemory, NothingToSortCallsNoCompare) {
  compares = 0;
  sort_in_memory(nullptr, 0, sizeof(int), compare_ints);
  int one = 4;
  sort_in_memory(&one, 1, sizeof one, compare_ints);
  EXPECT_EQ(compares, 0);
  EXPECT_EQ(one, 4);
}

TEST(SortInMemory, LargeOrderedReversedAndEqualInputFinishes) {
  const int n = 100000;
  std::vector<int> ascending(n), descending(n), equal(n, 7), organ(n), random(n);
  std::mt19937 rng(11);
  for (int i = 0; i < n; ++i) {
    ascending[i] = i;
    descending[i] = n - i;
    organ[i] = i < n / 2 ? i : n - i;
    random[i] = static_cast<int>(rng());
  }
  for (auto* v : {&ascending, &descending, &equal, &organ, &random}) {
    std::vector<int> expected = sorted_copy(*v);
    compares = 0;
    sort_in_memory(v->data(), v->size(), sizeof(int), compare_ints);
    EXPECT_EQ(*v, expected);
    // Far below the n * n / 2 of a degraded quicksort.
    EXPECT_LT(compares, 4L * n * static_cast<long>(std::log2(n)));
  }
}

// An adversary that decides element values only as the sort compares them, choosing each time
// so that the pivot is as bad as possible (after McIlroy, "A Killer Adversary for Quicksort").
// Any plain quicksort takes quadratic time against it.
struct Adversary {
  std::vector<int> value;
  int gas = 0, solid = 0, candidate = 0;
} adversary;

int compare_adversarial(const void* a, const void* b) {
  ++compares;
  int x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  auto& v = adversary.value;
  if (v[x] == adversary.gas && v[y] == adversary.gas)
    v[x == adversary.candidate ? x : y] = adversary.solid++;
  if (v[x] == adversary.gas)
    adversary.candidate = x;
  else if (v[y] == adversary.gas)
    adversary.candidate = y;
  return v[x] - v[y];
}

TEST(SortInMemory, AdversarialInputStaysNearLinearithmic) {
  const int n = 20000;
  adversary = {std::vector<int>(n, n), n, 0, 0};
  std::vector<int> items(n);
  for (int i = 0; i < n; ++i) items[i] = i;
  compares = 0;
  sort_in_memory(items.data(), n, sizeof(int), compare_adversarial);
  EXPECT_LT(compares, 4L * n * static_cast<long>(std::log2(n)));
  for (int i = 1; i < n; ++i)
    ASSERT_LE(adversary.value[items[i - 1]], adversary.value[items[i]]) << i;
}

TEST(SortInMemory, ProgressHookTurnsWhileSorting) {
  std::vector<int> v(1000);
  for (int i = 0; i < 1000; ++i) v[i] = (i * 7919) % 1000;
  hook_calls = 0;
  sort_progress_hook = [] { ++hook_calls; };
  sort_in_memory(v.data(), v.size(), sizeof(int), compare_ints);
  EXPECT_GT(hook_calls, 0);
  long after_sort = hook_calls;
  sort_in_memory(v.data(), 1, sizeof(int), compare_ints);
  EXPECT_EQ(hook_calls, after_sort);
  sort_progress_hook = nullptr;
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
}

// A record file: a header of kHeader bytes, then records of kRecordLength bytes whose first
// kKeySize bytes are the key (no terminator inside the key: the sort adds one).
constexpr int kHeader = 10;
constexpr int kRecordLength = 32;
constexpr int kKeySize = 8;

std::string record_file(const std::vector<std::string>& keys) {
  std::string bytes(kHeader, 'H');
  for (const std::string& key : keys) {
    std::string record(kRecordLength, '.');
    record.replace(0, kKeySize, (key + std::string(kKeySize, '~')).substr(0, kKeySize));
    bytes += record;
  }
  return bytes;
}

int compare_keys(const char* a, const char* b) {
  ++compares;
  return std::strcmp(a, b);
}

// Damages the file behind the sort's back on the first comparison: a sort that read a key now
// would see the damage (or fail to read at all).
std::string damage_path;
int compare_keys_damaging(const char* a, const char* b) {
  if (!damage_path.empty()) {
    Handle h = file_open(damage_path.c_str(), kOpenReadWrite);
    file_seek(h, kHeader, 0);
    file_truncate(h);
    file_close(h);
    damage_path.clear();
  }
  return std::strcmp(a, b);
}

class SortByFileKey : public ::testing::Test {
 protected:
  Handle open(const std::vector<std::string>& keys) {
    dir.write("headers.fti", record_file(keys));
    handle = file_open(dir.file("headers.fti").c_str(), kOpenRead);
    EXPECT_GE(handle, 0);
    return handle;
  }
  void TearDown() override {
    if (handle >= 0) file_close(handle);
  }
  static std::string key_name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "K%07d", (i * 7919) % 100003);
    return name;
  }

  test::TempDir dir;
  Handle handle = -1;
};

TEST_F(SortByFileKey, SortsReferencesByTheirRecordKeys) {
  // 250 records: more than a list that fits a small cache, all kept in memory here.
  std::vector<std::string> keys;
  for (int i = 0; i < 250; ++i) keys.push_back(key_name(i));
  Handle h = open(keys);
  std::vector<SortReference> refs;
  for (int i = 0; i < 250; ++i)
    refs.push_back({static_cast<uint16_t>((i * 37) % 250), static_cast<uint16_t>(i)});
  refs.push_back({3, 250});  // the same record twice
  std::vector<SortReference> before = refs;

  damage_path = dir.file("headers.fti");
  ASSERT_EQ(sort_by_file_key(h, refs.data(), refs.size(), kRecordLength, kHeader, kKeySize,
                             compare_keys_damaging),
            1);
  damage_path.clear();
  for (std::size_t i = 0; i < refs.size(); ++i) {
    EXPECT_EQ(refs[i].record, before[refs[i].kept].record) << "kept travels with its record";
    if (i > 0) {
      EXPECT_LE(keys[refs[i - 1].record], keys[refs[i].record]) << "position " << i;
    }
  }
}

TEST_F(SortByFileKey, FullWidthKeysAndEqualKeys) {
  Handle h = open({"BBBBBBBB", "AAAAAAAA", "BBBBBBBB", "AAAAAAAZ"});
  SortReference refs[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  ASSERT_EQ(sort_by_file_key(h, refs, 4, kRecordLength, kHeader, kKeySize, compare_keys), 1);
  EXPECT_EQ(refs[0].record, 1);
  EXPECT_EQ(refs[1].record, 3);
  EXPECT_TRUE((refs[2].record == 0 && refs[3].record == 2) ||
              (refs[2].record == 2 && refs[3].record == 0));
}

TEST_F(SortByFileKey, NothingToSortReadsAndComparesNothing) {
  Handle h = open({"B", "A"});
  compares = 0;
  SortReference beyond[] = {{999, 0}};  // would fail if its key were read
  EXPECT_EQ(sort_by_file_key(h, beyond, 1, kRecordLength, kHeader, kKeySize, compare_keys), 1);
  EXPECT_EQ(sort_by_file_key(h, nullptr, 0, kRecordLength, kHeader, kKeySize, compare_keys), 1);
  EXPECT_EQ(compares, 0);
}

TEST_F(SortByFileKey, UnreadableKeyRefusesAndKeepsTheOrder) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<SortReference> refs;
  } cases[] = {
      {"record past the end", record_file({"B", "A"}), {{0, 0}, {1, 1}, {2, 2}}},
      {"key cut short",
       record_file({"B", "A"}).substr(0, kHeader + kRecordLength + 3),
       {{1, 0}, {0, 1}}},
      {"offset beyond 2 GB", record_file({"B", "A"}), {{0, 0}, {65535, 1}}},
  };
  for (Case& c : cases) {
    dir.write("bad.fti", c.bytes);
    Handle h = file_open(dir.file("bad.fti").c_str(), kOpenRead);
    ASSERT_GE(h, 0);
    file_seek(h, 5, 0);
    std::vector<SortReference> before = c.refs;
    int32_t length = c.what == std::string("offset beyond 2 GB") ? 40000 : kRecordLength;
    EXPECT_EQ(
        sort_by_file_key(h, c.refs.data(), c.refs.size(), length, kHeader, kKeySize, compare_keys),
        0)
        << c.what;
    for (std::size_t i = 0; i < before.size(); ++i)
      EXPECT_EQ(c.refs[i].record, before[i].record) << c.what;
    EXPECT_EQ(file_tell(h), 5) << c.what << ": the position is kept";
    file_close(h);
  }
}

TEST_F(SortByFileKey, LargeOrderedAndReversedListsFinish) {
  // Every record number once in key order, then 100000 references over them.
  std::vector<std::string> keys(65536);
  for (int i = 0; i < 65536; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "%08d", i);
    keys[i] = key;
  }
  Handle h = open(keys);
  const std::size_t n = 100000;
  for (bool reversed : {false, true}) {
    std::vector<SortReference> refs(n);
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t at = reversed ? n - 1 - i : i;
      refs[i] = {static_cast<uint16_t>(at * 65536 / n), static_cast<uint16_t>(i)};
    }
    compares = 0;
    ASSERT_EQ(sort_by_file_key(h, refs.data(), n, kRecordLength, kHeader, kKeySize, compare_keys),
              1);
    for (std::size_t i = 1; i < n; ++i) ASSERT_LE(refs[i - 1].record, refs[i].record) << i;
    EXPECT_LT(compares, 4L * static_cast<long>(n) * 17);
  }
}

// Lower-cases the key: a preparation that changes the order, so that a sort by raw bytes shows.
void prepare_lower(const char* raw, unsigned char* out, int size) {
  for (int i = 0; i < size; ++i) out[i] = static_cast<unsigned char>(std::tolower(raw[i]));
}

TEST_F(SortByFileKey, PreparedKeysOrderRecordsAtAnyOffsets) {
  // 12000 records (more than one read block), keys from few values so that ties are common;
  // the tie number sits in the record's last two bytes.
  constexpr int kRecords = 12000;
  std::vector<std::string> keys;
  for (int i = 0; i < kRecords; ++i) keys.push_back(i % 3 ? "bb" : (i % 2 ? "AA" : "aa"));
  std::string bytes = record_file(keys);
  for (int i = 0; i < kRecords; ++i) {
    const std::size_t at = kHeader + static_cast<std::size_t>(i) * kRecordLength + 30;
    bytes[at] = static_cast<char>((kRecords - i) % 7);
    bytes[at + 1] = 0;
  }
  dir.write("headers.fti", bytes);
  handle = file_open(dir.file("headers.fti").c_str(), kOpenRead);
  // Every 5th record, in an order that is not the file's.
  std::vector<uint32_t> offsets;
  for (int i = kRecords - 1; i >= 0; i -= 5)
    offsets.push_back(static_cast<uint32_t>(kHeader + i * kRecordLength));
  file_seek(handle, 7, 0);
  const PreparedKeySort how{
      .key_offset = 0, .key_size = kKeySize, .number_offset = 30, .prepare = prepare_lower};
  std::vector<uint32_t> order;
  ASSERT_EQ(sort_records_by_prepared_key(handle, offsets.data(), offsets.size(), how, order), 1);
  EXPECT_EQ(file_tell(handle), 7);
  ASSERT_EQ(order.size(), offsets.size());
  auto key_of = [&](uint32_t p) {
    const std::size_t at = offsets[p];
    std::string k = bytes.substr(at, kKeySize);
    for (char& c : k) c = static_cast<char>(std::tolower(c));
    return std::tuple(k, static_cast<int>(bytes[at + 30]), p);
  };
  std::vector<bool> seen(offsets.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    ASSERT_LT(order[i], offsets.size());
    seen[order[i]] = true;
    if (i > 0) {
      ASSERT_LT(key_of(order[i - 1]), key_of(order[i])) << i;
    }
  }
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));

  // A record cut short by the file's end, or one past it: refused, the position kept.
  for (uint32_t bad :
       {static_cast<uint32_t>(bytes.size() - 20), static_cast<uint32_t>(bytes.size() + 500)}) {
    std::vector<uint32_t> with_bad = {kHeader, bad, kHeader + kRecordLength};
    EXPECT_EQ(sort_records_by_prepared_key(handle, with_bad.data(), with_bad.size(), how, order),
              0);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(file_tell(handle), 7);
  }
  // Nothing or one record: nothing read.
  uint32_t beyond = 1u << 30;
  EXPECT_EQ(sort_records_by_prepared_key(handle, &beyond, 1, how, order), 1);
  EXPECT_EQ(order, std::vector<uint32_t>{0});
}

}  // namespace
}  // namespace kelpo
