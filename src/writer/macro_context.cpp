/*
 * Expands "@name." macros in a text. MacroContext holds a copy of the settings and borrowed
 * pointers to the answered message, the reply and the header block, so these must outlive their
 * use here. expand finds the names and copies each result into its one output buffer, which the
 * next call overwrites; value looks a name up in a table. A source that was not set gives an empty
 * text, so the setters may be called in any order before expanding.
 */
#include "writer/macro_context.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/environment.h"
#include "reader/rfc_header_reader.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "text/text_utils.h"
#include "writer/taglines.h"

namespace kelpo {

namespace {

// format_date works with a date picture that is shared, so the current one is saved, replaced for
// this one call and put back; without that, later dates elsewhere would change their form.
std::string today() {
  const LocalTime now = local_time_now();
  char saved[256], text[300];
  get_date_picture(saved);
  set_date_picture("dd MMM YYYY");
  format_date(now.year, now.month, now.day, text);
  set_date_picture(saved);
  trim_right(text, nullptr);
  return text;
}

std::string now_time() {
  const LocalTime now = local_time_now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour, now.minute, now.second);
  return text;
}

}  // namespace

std::string first_word(const char* name) {
  if (!name) return {};
  const char* blank = std::strchr(name, ' ');
  return blank ? std::string(name, blank) : std::string(name);
}

std::string last_word(const char* name) {
  if (!name) return {};
  const char* blank = std::strrchr(name, ' ');
  return blank ? std::string(blank + 1) : std::string();
}

// "Big Red Dog" gives "BD" and "Dog" gives "D". A name that ends in a blank gives its first letter
// only, since nothing follows the last blank.
std::string initials(const char* name) {
  if (!name) return {};
  while (*name == ' ') ++name;
  std::string out;
  if (!*name) return out;
  out += *name;
  const char* blank = std::strrchr(name, ' ');
  if (blank && blank[1]) out += blank[1];
  return out;
}

MacroSettings macro_settings_from(const ConfigRecord& config) {
  MacroSettings s;
  s.user_name = config.name;
  s.fido = config.Fido;
  s.internet = config.Internet;
  s.www = config.WWW;
  s.place = config.Place;
  s.host_id = config.host_id;
  s.packet_kind = config.packet_type;
  return s;
}

// "@quote." takes the run's tagline list unless the caller gives another source.
MacroContext::MacroContext(MacroSettings settings)
    : settings_(std::move(settings)), tagline_(random_tagline) {}

// Tells whether the answered message's date, sender and recipient come from its header block or
// from the FtiRecord fields.
bool MacroContext::rfc() const {
  return settings_.packet_kind == kPacketInternet || settings_.packet_kind == kPacketSoup;
}

// Without a header block the result is empty; the callers in value do not fall back to the
// FtiRecord.
std::string MacroContext::header(const char* field) {
  return headers_ ? headers_->value(field) : std::string();
}

// The table is built anew on each call, but its entries are functions and only the matching one
// runs. So "@quote." alone draws a tagline, and the clock is read only for "@date." and "@time.".
// The functions refer to locals of this call and must not be kept beyond it.
std::string MacroContext::value(const std::string& name) {
  const FtiRecord* a = answered_;
  const ReplyRecord* r = reply_;
  const MacroSettings& s = settings_;
  // The table, in its order: the first name that matches (ignoring case) gives the value.
  struct Entry {
    const char* name;
    std::function<std::string()> value;
  };
  const Entry table[] = {
      {"mFname", [&] { return a ? std::string(a->from) : ""; }},
      {"mFfirst", [&] { return a ? first_word(a->from) : ""; }},
      {"mFlast", [&] { return a ? last_word(a->from) : ""; }},
      {"mFinitial", [&] { return a ? initials(a->from) : ""; }},
      {"mTname", [&] { return a ? std::string(a->to) : ""; }},
      {"mTfirst", [&] { return a ? first_word(a->to) : ""; }},
      {"mTlast", [&] { return a ? last_word(a->to) : ""; }},
      {"mTinitial", [&] { return a ? initials(a->to) : ""; }},
      {"mSubj", [&] { return a ? std::string(a->subject) : ""; }},
      {"mDate", [&] { return !a      ? ""
                             : rfc() ? header(rfc_field::kDate)
                                     : std::string(a->date); }},
      {"rFname", [&] { return r ? std::string(r->from) : ""; }},
      {"rFfirst", [&] { return r ? first_word(r->from) : ""; }},
      {"rFlast", [&] { return r ? last_word(r->from) : ""; }},
      {"rTname", [&] { return r ? std::string(r->to) : ""; }},
      {"rTfirst", [&] { return r ? first_word(r->to) : ""; }},
      {"rTlast", [&] { return r ? last_word(r->to) : ""; }},
      {"date", [] { return today(); }},
      {"time", [] { return now_time(); }},
      {"name", [&] { return s.user_name; }},
      {"first", [&] { return first_word(s.user_name.c_str()); }},
      {"last", [&] { return last_word(s.user_name.c_str()); }},
      {"fido", [&] { return s.fido; }},
      {"internet", [&] { return s.internet; }},
      {"www", [&] { return s.www; }},
      {"n", [] { return std::string("\r\n"); }},
      {"t", [] { return std::string(7, ' '); }},
      {"omr", [&] { return std::string(program_id(s.packet_kind)) + " v" + program_version(); }},
      {"place", [&] { return s.place; }},
      {"cpu", [] { return cpu_name(); }},
      {"os", [] { return os_name(); }},
      {"Bar", [&] { return std::string(static_cast<std::size_t>(bar_width_), '-'); }},
      {"quote",
       [&] {
         const std::string line = tagline_ ? tagline_() : std::string();
         // The dots are put only before a real tagline; without one the macro leaves no trace.
         return line.empty() ? line : "... " + line;
       }},
      {"Message_ID",
       [&] { return !a      ? ""
                    : rfc() ? header(rfc_field::kMessageId)
                            : "N/A for Fido"; }},
      {"Author", [&] { return !a      ? ""
                              : rfc() ? header(rfc_field::kFrom)
                                      : std::string(a->from); }},
      {"iFrom", [&] { return !a      ? ""
                             : rfc() ? header(rfc_field::kFrom)
                                     : std::string(a->from); }},
      {"iTo", [&] { return !a      ? ""
                           : rfc() ? header(rfc_field::kTo)
                                   : std::string(a->to); }},
      {"BBS_ID", [&] { return s.host_id; }},
  };
  for (const Entry& e : table)
    if (compare_nocase(e.name, name.c_str()) == 0) return e.value();
  return {};
}

// Walks the text once. A value is copied as it is and not searched for macros, so an "@" inside a
// name or tagline stays plain. Null is treated as an empty text.
const char* MacroContext::expand(const char* text) {
  std::size_t n = 0;
  auto emit = [&](char c) {
    // Characters past the limit are dropped; output_ has one byte more than the limit, which keeps
    // room for the closing zero.
    if (n < kMacroOutputLimit) output_[n++] = c;
  };
  for (const char* p = text ? text : ""; *p && n < kMacroOutputLimit;) {
    // Must come before the test for a plain "@", or the escaped one would start a macro. A
    // backslash before anything else is copied.
    if (p[0] == '\\' && p[1] == '@') {
      emit('@');
      p += 2;
      continue;
    }
    if (*p != '@') {
      emit(*p++);
      continue;
    }
    ++p;
    // The name ends at a period, at the end of the text or after 11 characters. The period is
    // swallowed; what follows an overlong name is copied as ordinary text.
    std::string name;
    while (*p && *p != '.' && name.size() < kMacroNameLimit) name += *p++;
    if (*p == '.') ++p;
    bar_width_ = 0;
    // The width is part of the name, so it is cut off before the lookup and passed on in
    // bar_width_. "@bar40." gives 40 dashes, "@bar100." and a negative width give 79, and "@bar."
    // gives none.
    if (name.size() >= 3 && compare_nocase(name.substr(0, 3).c_str(), "bar") == 0) {
      const long width = std::strtol(name.c_str() + 3, nullptr, 10);
      bar_width_ = width > kMacroBarLimit || width < 0 ? kMacroBarLimit : static_cast<int>(width);
      name = "bar";
    }
    for (char c : value(name)) emit(c);
  }
  output_[n] = '\0';
  return output_;
}

}  // namespace kelpo
