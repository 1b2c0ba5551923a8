#pragma once
// Finding messages: the conditions on sender, recipient, subject and body, their keyword
// patterns, and the filter that tests a message of the open packet against them. No screen
// here; the form and the hit list are in keyword_search.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader/message_index.h"

namespace kelpo {

struct AreaEntry;
class MessageBase;
class TextBuffer;

// One keyword: "*" any run of characters (also none), "?" any one character, every other
// character itself, letter case ignored. Compiled once, so that testing every line of a large
// packet costs little more than reading it.
class KeywordPattern {
 public:
  explicit KeywordPattern(std::string_view pattern);
  bool matches(const char* text, std::size_t length) const;
  bool matches(const char* text) const;

  // Whether some line of these raw text bytes could match: false only when none can. Bytes
  // the line reader drops (CR, LF) are passed over, NUL reads as a blank. Patterns without a
  // fixed piece cannot tell (true).
  bool may_match_within(const char* bytes, std::size_t length) const;

 private:
  struct Segment {
    std::string bytes;           // upper-mapped
    std::vector<bool> fixed;     // false where the pattern has "?"
    int first_fixed = -1;        // index of the first fixed byte, -1 when none is
    unsigned char a = 0, b = 0;  // the forms of that byte (the same when it has one)
    bool rare_forms = false;     // more forms fold to it: scanned through the map
  };
  static Segment make_segment(std::string_view piece);
  bool segment_at(const Segment& s, const unsigned char* text) const;
  // The first place at or after `from` where the segment matches, ending by `end`; -1.
  long find_segment(const Segment& s, const unsigned char* text, std::size_t from,
                    std::size_t end) const;

  std::vector<Segment> segments_;
  // The longest run of fixed bytes, without leading blanks (upper-mapped); empty when none.
  std::string literal_;
  unsigned char literal_a_ = 0, literal_b_ = 0;  // the raw forms of its first byte
  bool literal_rare_ = false;                    // more forms: scanned through the map
  bool leading_star_ = false;
  bool trailing_star_ = false;
  bool any_ = false;  // made of "*" alone
};

// The keywords of a condition: the pieces between "~" and "^", blanks around them removed,
// empty pieces left out.
std::vector<std::string> split_keywords(const char* condition);

// Any keyword of the list matches the whole text.
bool any_keyword_matches(const std::vector<KeywordPattern>& keywords, const char* text,
                         std::size_t length);

inline constexpr int kConditionSize = 81;

// The conditions of the last search, offered again by the next; one for the whole run.
struct SearchConditions {
  char from[kConditionSize] = {};
  char to[kConditionSize] = {};
  char subject[kConditionSize] = {};
  char body[kConditionSize] = {};
  std::string keyword_file;            // the keyword file the list shows
  TextBuffer* keyword_list = nullptr;  // open over the keyword file, or none
  AreaEntry* area = nullptr;           // the area chosen when not searching all areas
  int16_t all_areas = 0;               // 1: the whole packet
};
SearchConditions& search_conditions();

// The compiled conditions; a condition left empty tests nothing.
struct CompiledConditions {
  std::vector<KeywordPattern> from, to, subject, body;
  bool empty() const { return from.empty() && to.empty() && subject.empty() && body.empty(); }
};
CompiledConditions compile_conditions(const SearchConditions& c);

// The search filter over the open area of `base`: a hit when any keyword of a condition
// matches its field, or (body) one line of the message's text, read line by line with the
// packet kind's line end (QWK 0xE3, Bluewave CR, LF otherwise), after the RFC header block
// of Internet and SOUP messages.
MessageFilter search_filter(MessageBase& base, const CompiledConditions& conditions);

// A window over a text file read in large blocks, for tests that walk its messages in
// order: most messages then cost no read of their own.
class TextWindow {
 public:
  // The `length` bytes at `offset` of `file`; `held` gets how many of them the file holds.
  const char* bytes(Handle file, uint32_t offset, uint32_t length, std::size_t& held);

 private:
  Handle file_ = 0;
  std::vector<char> buffer_;
  uint32_t start_ = 0;
  std::size_t held_ = 0;  // bytes of the file in the buffer, from start_
};

// The body test alone: a line of the `length` bytes at `offset` of the text file matches.
// With a window, messages that cannot match are passed over without reading their lines.
bool body_matches(Handle text, uint32_t offset, uint32_t length, int kind,
                  const std::vector<KeywordPattern>& keywords, TextWindow* window = nullptr);

}  // namespace kelpo
