/*
 * Tests messages against the user's search words, which may hold "*" and "?" wildcards.
 * compile_conditions splits each condition into words and turns them into KeywordPatterns;
 * search_filter returns a function that tries the sender, the addressee, the subject and last the
 * body, and one matching word anywhere is enough. Bodies are read through a TextWindow shared by
 * all calls of the filter, so that messages lying close together need few reads. A body goes
 * through shown_body_matches when decoding applies to it, and otherwise through body_matches,
 * which rules most texts out on their raw bytes before it splits lines.
 */
#include "reader/search_conditions.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "packets/bluewave_records.h"
#include "packets/message_base.h"
#include "reader/shown_text.h"
#include "settings/identity.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

constexpr unsigned char kQwkLineEnd = 0xE3;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
// Words are tested against one line of at most this length at a time; the line buffers hold one
// byte more for the closing zero that strlen needs.
constexpr int kBodyLineLimit = 512;

// A plain char may be negative, and upper_map is indexed from 0 to 255.
unsigned char byte_of(char c) {
  return static_cast<unsigned char>(c);
}

}  // namespace

// --- keyword patterns ---

KeywordPattern::KeywordPattern(std::string_view pattern) {
  // True for one or more stars and nothing else; such a pattern matches any text, the empty one
  // included.
  any_ = !pattern.empty() && pattern.find_first_not_of('*') == std::string_view::npos;
  // Without a star at an end, the piece there is tied to that end of the text.
  leading_star_ = !pattern.empty() && pattern.front() == '*';
  trailing_star_ = !pattern.empty() && pattern.back() == '*';
  // The pieces between stars; empty ones ("a**b") say nothing.
  std::size_t at = 0;
  // "ab*c?" gives the pieces "ab" and "c?"; the step past the star at the end of each round also
  // ends the loop, once it goes beyond the size.
  while (at <= pattern.size()) {
    const std::size_t star = std::min(pattern.find('*', at), pattern.size());
    if (star > at) segments_.push_back(make_segment(pattern.substr(at, star - at)));
    at = star + 1;
  }
  // An empty pattern matches the empty text only.
  if (segments_.empty() && !any_) segments_.push_back(make_segment({}));
  // The longest run of fixed bytes: every matching line holds it.
  std::size_t run_start = 0;
  // The round at i == size closes the last run. "*foo?barn*" has the runs "foo" and "barn", and
  // the longer one is kept; of two equally long runs the first stays.
  for (std::size_t i = 0; i <= pattern.size(); ++i) {
    if (i < pattern.size() && pattern[i] != '*' && pattern[i] != '?') continue;
    // Leading blanks are dropped from the run. may_match_within seeks the first byte as it stands
    // and takes a zero byte for a blank only from the second byte on, so the literal must not
    // begin with a blank. A shorter literal merely rules out less.
    std::string_view run = pattern.substr(run_start, i - run_start);
    while (!run.empty() && run.front() == ' ') run.remove_prefix(1);
    if (run.size() > literal_.size()) literal_.assign(run);
    run_start = i + 1;
  }
  // Folded once here, so that later only the text's bytes need folding.
  for (char& c : literal_) c = static_cast<char>(upper_map[byte_of(c)]);
  // Collects the bytes that fold to the literal's first byte. One or two of them, such as the two
  // cases of a letter, can be sought with memchr; for other counts literal_rare_ asks for a
  // byte-by-byte scan.
  if (!literal_.empty()) {
    int forms = 0;
    for (int c = 0; c < 256; ++c) {
      if (upper_map[c] != byte_of(literal_[0])) continue;
      if (forms == 0) literal_a_ = literal_b_ = static_cast<unsigned char>(c);
      if (forms == 1) literal_b_ = static_cast<unsigned char>(c);
      ++forms;
    }
    literal_rare_ = forms != 1 && forms != 2;
  }
}

bool KeywordPattern::may_match_within(const char* raw, std::size_t length) const {
  if (literal_.empty()) return true;
  const unsigned char* text = reinterpret_cast<const unsigned char*>(raw);
  const unsigned char first = byte_of(literal_[0]);
  std::size_t at = 0;
  while (at < length) {
    const unsigned char* hit = nullptr;
    if (literal_rare_) {
      for (std::size_t i = at; i < length && !hit; ++i)
        if (upper_map[text[i]] == first) hit = text + i;
    } else {
      hit = static_cast<const unsigned char*>(std::memchr(text + at, literal_a_, length - at));
      if (literal_b_ != literal_a_) {
        // The second form is sought only in front of the first one's hit, so whatever is found
        // there is the nearer of the two.
        const std::size_t bound = hit ? static_cast<std::size_t>(hit - text) : length;
        const void* other = std::memchr(text + at, literal_b_, bound - at);
        if (other) hit = static_cast<const unsigned char*>(other);
      }
    }
    if (!hit) return false;
    // The rest of the piece, over the bytes a line keeps.
    std::size_t i = static_cast<std::size_t>(hit - text) + 1, k = 1;
    // CR and LF are stepped over: for the literal "HELLO" the text "hel", CR, LF, "lo" counts as a
    // hit. If the line really ends there, the later test line by line turns it down.
    for (; k < literal_.size() && i < length; ++i) {
      const unsigned char c = text[i];
      if (c == 13 || c == 10) continue;
      if (upper_map[c == 0 ? ' ' : c] != byte_of(literal_[k])) break;
      ++k;
    }
    if (k == literal_.size()) return true;
    // Goes on one byte after the failed hit, since hits can overlap: "AAB" in "aaab" fails at 0
    // and is found at 1.
    at = static_cast<std::size_t>(hit - text) + 1;
  }
  return false;
}

// Folds a piece and notes which bytes are fixed. A "?" is stored as a placeholder, and the flag in
// fixed, not the byte, tells that it fits anything. first_fixed stays -1 for an empty piece or one
// of "?" alone; for "?b" it is 1.
KeywordPattern::Segment KeywordPattern::make_segment(std::string_view piece) {
  Segment s;
  s.first_fixed = -1;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const bool any = piece[i] == '?';
    s.bytes += any ? '?' : static_cast<char>(upper_map[byte_of(piece[i])]);
    s.fixed.push_back(!any);
    if (!any && s.first_fixed < 0) s.first_fixed = static_cast<int>(i);
  }
  if (s.first_fixed >= 0) {
    const unsigned char wanted = byte_of(s.bytes[static_cast<std::size_t>(s.first_fixed)]);
    int forms = 0;
    for (int c = 0; c < 256; ++c) {
      if (upper_map[c] != wanted) continue;
      if (forms == 0) s.a = s.b = static_cast<unsigned char>(c);
      if (forms == 1) s.b = static_cast<unsigned char>(c);
      ++forms;
    }
    s.rare_forms = forms != 1 && forms != 2;
  }
  return s;
}

// Reads as many bytes as the piece has without a check, so callers must first make sure that they
// lie within the text.
bool KeywordPattern::segment_at(const Segment& s, const unsigned char* text) const {
  for (std::size_t i = 0; i < s.bytes.size(); ++i) {
    if (s.fixed[i] && upper_map[text[i]] != byte_of(s.bytes[i])) return false;
  }
  return true;
}

// Looks for the first place in [from, end) where the whole piece fits; gives its offset from the
// start of the text, or -1.
long KeywordPattern::find_segment(const Segment& s, const unsigned char* text, std::size_t from,
                                  std::size_t end) const {
  const std::size_t n = s.bytes.size();
  // The order matters: the subtraction is unsigned and would wrap if end were below from.
  if (end < from || end - from < n) return -1;
  const std::size_t last_start = end - n;
  // A piece without a fixed byte fits wherever there is room, and that has just been checked.
  if (s.first_fixed < 0) return static_cast<long>(from);
  const std::size_t lead = static_cast<std::size_t>(s.first_fixed);
  const unsigned char wanted = byte_of(s.bytes[lead]);
  std::size_t at = from;
  while (at <= last_start) {
    // Find the next place where the first fixed byte can stand; memchr does the scanning.
    const unsigned char* scan = text + at + lead;
    // One candidate per possible start, so a hit leaves room for the whole piece. For "?b" in
    // "xxab" the scan begins at offset 1 with a span of 3, hits the "b" at 3 and gives the start
    // 2.
    const std::size_t span = last_start - at + 1;
    const unsigned char* hit = nullptr;
    if (s.rare_forms) {
      for (std::size_t i = 0; i < span; ++i)
        if (upper_map[scan[i]] == wanted) {
          hit = scan + i;
          break;
        }
    } else {
      hit = static_cast<const unsigned char*>(std::memchr(scan, s.a, span));
      if (s.b != s.a) {
        const std::size_t bound = hit ? static_cast<std::size_t>(hit - scan) : span;
        const void* other = std::memchr(scan, s.b, bound);
        if (other) hit = static_cast<const unsigned char*>(other);
      }
    }
    if (!hit) return -1;
    at = static_cast<std::size_t>(hit - text) - lead;
    if (segment_at(s, text + at)) return static_cast<long>(at);
    ++at;
  }
  return -1;
}

bool KeywordPattern::matches(const char* text) const {
  return matches(text, text ? std::strlen(text) : 0);
}

// The pattern must cover the whole text: "foo" matches only "foo" in any case, while "*foo*" finds
// it inside a line. The end pieces are tied down first, and the rest is sought between them. For
// "a*b*c" on "axbxc" the ends leave the range 1 to 4, and "b" is found at 2.
bool KeywordPattern::matches(const char* text_chars, std::size_t length) const {
  if (any_) return true;
  const unsigned char* text = reinterpret_cast<const unsigned char*>(text_chars ? text_chars : "");
  if (segments_.size() == 1 && !leading_star_ && !trailing_star_)
    return length == segments_[0].bytes.size() && segment_at(segments_[0], text);
  std::size_t first = 0, last = segments_.size();
  std::size_t from = 0, end = length;
  if (!leading_star_) {
    const Segment& s = segments_.front();
    if (s.bytes.size() > end || !segment_at(s, text)) return false;
    from = s.bytes.size();
    ++first;
  }
  if (!trailing_star_ && last > first) {
    const Segment& s = segments_.back();
    // Measured against what the front piece left over, so the two ends cannot share bytes: "ab*ba"
    // does not match "aba", where one byte is left for two. The size test must come first, as it
    // guards the read.
    if (s.bytes.size() > end - from || !segment_at(s, text + end - s.bytes.size())) return false;
    end -= s.bytes.size();
    --last;
  }
  // Between the anchored ends each piece is taken where it first fits: a later "*" can
  // always absorb what an earlier one would have taken.
  for (std::size_t i = first; i < last; ++i) {
    const long at = find_segment(segments_[i], text, from, end);
    if (at < 0) return false;
    from = static_cast<std::size_t>(at) + segments_[i].bytes.size();
  }
  return true;
}

// Words are parted by "~" or "^"; blanks around them go, blanks inside stay, and empty ones are
// dropped: " foo ~~ *bar* ^" gives "foo" and "*bar*". Null counts as an empty condition.
std::vector<std::string> split_keywords(const char* condition) {
  std::vector<std::string> out;
  const std::string_view text(condition ? condition : "");
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find_first_of("~^", at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(at, end - at);
    const std::size_t b = piece.find_first_not_of(" \t");
    if (b != std::string_view::npos) {
      piece = piece.substr(b, piece.find_last_not_of(" \t") - b + 1);
      out.emplace_back(piece);
    }
    at = end + 1;
  }
  return out;
}

// An empty list matches nothing, so a condition left blank selects no message.
bool any_keyword_matches(const std::vector<KeywordPattern>& keywords, const char* text,
                         std::size_t length) {
  for (const KeywordPattern& k : keywords)
    if (k.matches(text, length)) return true;
  return false;
}

// --- the conditions of the run ---

SearchConditions& search_conditions() {
  // Made at the first call and kept for the whole run; callers get a reference to the same object
  // and see each other's changes.
  static SearchConditions conditions;
  return conditions;
}

// The patterns are a snapshot: a later change to the conditions needs a new compile.
CompiledConditions compile_conditions(const SearchConditions& c) {
  auto compile = [](const char* condition) {
    std::vector<KeywordPattern> patterns;
    for (const std::string& k : split_keywords(condition)) patterns.emplace_back(k);
    return patterns;
  };
  CompiledConditions out;
  out.from = compile(c.from);
  out.to = compile(c.to);
  out.subject = compile(c.subject);
  out.body = compile(c.body);
  return out;
}

// --- the filter ---

const char* TextWindow::bytes(Handle file, uint32_t offset, uint32_t length, std::size_t& held) {
  constexpr std::size_t kBlock = 1 << 20;
  held = 0;
  if (file != file_) {
    file_ = file;
    held_ = 0;
  }
  const bool inside = offset >= start_ && offset - start_ <= held_;
  if (!inside ||
      (offset - start_ + static_cast<std::size_t>(length) > held_ && held_ == buffer_.size())) {
    // Messages lie one after the other: the next block starts at this one.
    const std::size_t want = std::max<std::size_t>(kBlock, length);
    // A message longer than the block gets a larger buffer, so that its text lies in one piece.
    if (buffer_.size() < want) buffer_.resize(want);
    held_ = 0;
    start_ = offset;
    if (offset > static_cast<uint32_t>(INT32_MAX) ||
        file_seek(file_, static_cast<int32_t>(offset), 0) < 0)
      return nullptr;
    while (held_ < want) {
      // A read may give less than asked; the loop goes on until the block is full or nothing more
      // comes.
      const int n = file_read(file_, buffer_.data() + held_, static_cast<int>(want - held_));
      if (n <= 0) break;
      held_ += static_cast<std::size_t>(n);
    }
  }
  const std::size_t from = offset - start_;
  // Can be less than the length asked for when the file ends early. The pointer returned is good
  // only until the next call, which may refill or move the buffer.
  held = std::min<std::size_t>(length, held_ - from);
  return buffer_.data() + from;
}

bool body_matches(Handle text, uint32_t offset, uint32_t length, int kind,
                  const std::vector<KeywordPattern>& keywords, TextWindow* window) {
  if (keywords.empty() || text <= 0 || length == 0) return false;
  // Serves a caller without a shared window, for this one call.
  TextWindow own;
  if (!window) window = &own;
  std::size_t held = 0;
  const char* raw = window->bytes(text, offset, length, held);
  if (!raw || held == 0) return false;  // a text file that ends early holds less
  // Most messages hold none of the words: they are ruled out from the raw bytes, and only
  // the others are split into lines.
  bool possible = false;
  for (const KeywordPattern& k : keywords)
    if ((possible = k.may_match_within(raw, held))) break;
  if (!possible) return false;
  // Bluewave texts end their lines with CR alone: the lines the reader shows are those.
  LineRules rules;
  rules.limit = kBodyLineLimit;
  rules.end = kind == kPacketQwk        ? kQwkLineEnd
              : kind == kPacketBluewave ? kCarriageReturn
                                        : kLineFeed;
  char line[kBodyLineLimit + 1];
  // The last line stops where the message does: the bytes after it are not offered.
  for (std::size_t at = 0; at < held;) {
    // take_line tells how many bytes it used up, and the next line starts after them.
    at += take_line(raw + at, held - at, line, rules);
    if (any_keyword_matches(keywords, line, std::strlen(line))) return true;
  }
  return false;
}

namespace {

// Decoded messages are searched in the text the viewer shows.
int shown_body_matches(MessageBase& base, const FtiRecord& h,
                       const std::vector<KeywordPattern>& keywords, TextWindow& window) {
  // Three results: 1 for a match, 0 for none, and -1 when this text is not searched in decoded
  // form and the caller has to search the stored bytes.
  constexpr uint16_t kRfcMime = 8;  // the header's word at 182
  if (!decoding_on() || h.text_length == 0) return -1;
  const int kind = base.kind();
  const bool mime = (h.origin_net & kRfcMime) != 0;
  // Internet and SOUP messages without a Mime-Version line are left to the raw search.
  if ((kind == kPacketInternet || kind == kPacketSoup) && !mime) return -1;
  std::size_t held = 0;
  // The text is taken from its start, header block included, unlike the raw search in
  // search_filter.
  const char* raw = window.bytes(base.text_handle(), h.text_offset, h.text_length, held);
  std::string body;
  if (!raw || !body_for_search(std::string_view(raw, held), kind, mime, body)) return -1;
  LineRules rules;
  // Only the limit is set: the line end of the packet kind belongs to the stored bytes, not to the
  // decoded text.
  rules.limit = kBodyLineLimit;
  char line[kBodyLineLimit + 1];
  for (std::size_t at = 0; at < body.size();) {
    at += take_line(body.data() + at, body.size() - at, line, rules);
    if (any_keyword_matches(keywords, line, std::strlen(line))) return 1;
  }
  return 0;
}

}  // namespace

// The filter keeps pointers to the base and the conditions, so both must outlive it. The window is
// held by a shared pointer, so copies of the filter use one buffer.
MessageFilter search_filter(MessageBase& base, const CompiledConditions& conditions) {
  MessageBase* b = &base;
  const CompiledConditions* c = &conditions;
  auto window = std::make_shared<TextWindow>();
  return [b, c, window](const FtiRecord& h, const uint8_t*) {
    // The header fields have a fixed size and may be filled without a closing zero, hence the
    // bounded length.
    if (any_keyword_matches(c->from, h.from, strnlen(h.from, sizeof h.from))) return 1;
    if (any_keyword_matches(c->to, h.to, strnlen(h.to, sizeof h.to))) return 1;
    if (any_keyword_matches(c->subject, h.subject, strnlen(h.subject, sizeof h.subject))) return 1;
    // The body comes last because it alone needs reads from the text file.
    if (c->body.empty()) return 0;
    if (const int shown = shown_body_matches(*b, h, c->body, *window); shown >= 0) return shown;
    uint32_t offset = h.text_offset, length = h.text_length;
    const int kind = b->kind();
    if (kind == kPacketInternet || kind == kPacketSoup) {
      // Skips the header block in front of the body. A block length beyond the text is cut to it:
      // 300 with a text of 200 leaves length 0, which body_matches answers with false, where a
      // plain subtraction would wrap.
      const uint32_t block = std::min<uint32_t>(h.origin_zone, length);
      offset += block;
      length -= block;
    }
    return body_matches(b->text_handle(), offset, length, kind, c->body, window.get()) ? 1 : 0;
  };
}

}  // namespace kelpo
