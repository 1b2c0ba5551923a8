#pragma once
// The per-host format file: per addressee, area, host, packet kind and in common, the dozen
// texts used when writing (greetings, closing text, signature, editor, ...) and two
// directories. Loaded once at start-up and again after the user edits it.

#include <string>

#include "settings/ini_file.h"

namespace kelpo {

// The twelve texts, in key order; each slot holds at most 79 characters.
enum TemplateSlot : int {
  kTemplateHello,
  kTemplateReply,
  kTemplateReplyUsenet,
  kTemplateSignoff,
  kTemplateSignature,
  kTemplateDownLoad,
  kTemplateUpLoad,
  kTemplateEditor,
  kTemplateSpellChecker,
  kTemplatePacketId,
  kTemplateQwkTagline,
  kTemplateQwkTear,
};
constexpr int kTemplateSlotCount = 12;
constexpr int kTemplateTextSize = 80;

struct ReplyTemplate {
  char text[kTemplateSlotCount][kTemplateTextSize] = {};

  const char* operator[](int slot) const { return text[slot]; }
};

// The key of a slot: "HELLO", "Reply", ... "Is_QWK_Tear".
const char* template_key(int slot);

// The format file of the program home (or the one named); a missing file reads as empty.
void load_formats();
void load_formats(const std::string& path);
void free_formats();
const IniFile& formats();

// The section names searched, in order: "[I-addressee]", "[A-area]", "[H-host]", the kind's
// section and "[COMMON]".
std::string template_section(char prefix, const char* name);
const char* kind_section(int kind);  // "[BLUEWAVE]", "[QWK]", "[INTERNET]", "[SOUP]"

// For each section that exists, in the order above, each key present fills its slot while
// the slot is still empty, so the first non-empty value wins.
ReplyTemplate lookup_template(const char* addressee, const char* area, const char* host, int kind);

}  // namespace kelpo
