#pragma once
// The expander of the texts the program writes into a message for the user (quote prefixes,
// greetings and closings, forward lines, taglines and signatures): "@name." is replaced by a
// value from the message being answered, the message being written, the user's settings or
// the machine; "\@" is a plain "@". Names not known produce nothing.

#include <functional>
#include <string>

#include "packets/bluewave_records.h"
#include "writer/reply_record.h"

namespace kelpo {

class RfcHeaderReader;
struct ConfigRecord;

inline constexpr int kMacroOutputLimit = 1024;  // characters an expansion produces at most
inline constexpr int kMacroNameLimit = 11;
inline constexpr int kMacroBarLimit = 79;

// What the macros take from the settings and the host visit.
struct MacroSettings {
  std::string user_name;  // `name`
  std::string fido;       // `Fido`
  std::string internet;   // `Internet`
  std::string www;        // `WWW`
  std::string place;      // `Place`
  std::string host_id;
  int packet_kind = 0;
};
MacroSettings macro_settings_from(const ConfigRecord& config);

// A tagline for "@quote."; empty when there is none.
using TaglineSource = std::function<std::string()>;

class MacroContext {
 public:
  explicit MacroContext(MacroSettings settings);

  // The answered or forwarded message (none for a new message), the message being written,
  // and the answered message's header block (Internet and SOUP). All stay the caller's.
  void set_answered(const FtiRecord* answered) { answered_ = answered; }
  void set_reply(const ReplyRecord* reply) { reply_ = reply; }
  void set_headers(RfcHeaderReader* headers) { headers_ = headers; }
  void set_tagline_source(TaglineSource source) { tagline_ = std::move(source); }

  // The expanded text, valid until the next expansion.
  const char* expand(const char* text);

  // The value of one macro name (letter case ignored); "" for an unknown name.
  std::string value(const std::string& name);

 private:
  bool rfc() const;
  std::string header(const char* field);

  MacroSettings settings_;
  const FtiRecord* answered_ = nullptr;
  const ReplyRecord* reply_ = nullptr;
  RfcHeaderReader* headers_ = nullptr;
  TaglineSource tagline_;
  int bar_width_ = 0;
  char output_[kMacroOutputLimit + 1] = {};
};

// The pieces of a name the macros show.
std::string first_word(const char* name);  // up to the first blank
std::string last_word(const char* name);   // after the last blank; "" without a blank
std::string initials(const char* name);    // leading blanks skipped; first letter, last word's

}  // namespace kelpo
