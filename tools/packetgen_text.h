/*
 * Turns a seed into repeatable filler text. One Random object, passed by reference, carries the
 * only changing state: person, sentence and paragraph draw from it, so each call shifts what later
 * calls produce. Text is built upwards, from words picked out of the fixed lists to sentences,
 * then to wrapped lines. Adding, removing or reordering draws or list entries therefore changes
 * the output for an existing seed.
 */
#pragma once
// What the generators of kelpo-packetgen share: the seeded random numbers and the names, words
// and topics the messages are made of.

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace packetgen {

class Random {
 public:
  // The added constant keeps seed 0 from starting at state 0; the arithmetic wraps modulo 2^64.
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t next() {
    // This is the SplitMix64 step: the state advances by a fixed odd constant, and the shifts and
    // multiplications scramble only the copy in z.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. For n <= 0 it returns 0 without drawing, so the sequence does not advance.
  int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    // The list must not be empty: below(0) gives 0, which would index past its end.
    return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
  }

 private:
  uint64_t state_;
};

inline const std::vector<std::string> kFirstNames = {"Alice", "Bob",  "Carol", "Dave", "Erin",
                                                     "Frank", "Gina", "Hank",  "Ivy",  "Jack",
                                                     "Karen", "Leo",  "Mona",  "Ned",  "Olga"};
inline const std::vector<std::string> kLastNames = {
    "Archer", "Baker", "Cooper", "Dawson", "Ellis", "Fisher", "Grant", "Harper", "Irwin", "Jensen"};
inline const std::vector<std::string> kWords = {
    "modem",  "packet",  "reader", "echo", "netmail", "sysop",   "baud", "door", "offline", "reply",
    "upload", "archive", "node",   "zone", "point",   "message", "the",  "a",    "and",     "of",
    "to",     "is",      "in",     "that", "it",      "with",    "for",  "on",   "was",     "this",
    "night",  "call",    "board",  "file", "list",    "new",     "old",  "fast", "slow",    "line"};
inline const std::vector<std::string> kTopics = {"Modem settings",  "Door games",    "New uploads",
                                                 "Offline readers", "Echo rules",    "Zone 1 news",
                                                 "Help with QWK",   "Bluewave tips", "Weekend meet",
                                                 "Archivers",       "Tagline swap",  "Node list"};
inline const std::vector<std::string> kTaglines = {"All wiyht. Rho sritched mg kegtops awound?",
                                                   "A clean desk is a sign of a sick mind.",
                                                   "I'd rather be reading mail offline.",
                                                   "Backup not found: (A)bort (R)etry (P)anic",
                                                   "The modem ate my homework.",
                                                   "Offline is the new online."};

inline std::string upper(std::string s) {
  // Only ASCII letters change, whatever the locale; other bytes stay as they are.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

inline std::string person(Random& r) {
  return r.pick(kFirstNames) + " " + r.pick(kLastNames);
}

inline std::string sentence(Random& r, int words) {
  std::string s;
  for (int i = 0; i < words; ++i) {
    if (i) s += ' ';
    s += r.pick(kWords);
  }
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return s + ".";
}

// Lines of at most 70 characters.
inline void paragraph(Random& r, int sentences, std::vector<std::string>& lines) {
  // Declared outside the loop so that a sentence continues on the line where the previous one
  // ended.
  std::string line;
  for (int i = 0; i < sentences; ++i) {
    // Four to eleven words, as below(8) gives 0 to 7.
    std::string s = sentence(r, 4 + r.below(8));
    std::size_t at = 0;
    while (at < s.size()) {
      std::size_t end = s.find(' ', at);
      std::string word = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? s.size() : end + 1;
      // The 1 counts the joining space: a 64-character line takes a 5-character word (70) but not
      // a 6-character one (71).
      if (!line.empty() && line.size() + 1 + word.size() > 70) {
        lines.push_back(line);
        line.clear();
      }
      if (!line.empty()) line += ' ';
      line += word;
    }
  }
  // Flushes the last, partly filled line; with no sentences nothing is appended.
  if (!line.empty()) lines.push_back(line);
}

}  // namespace packetgen
