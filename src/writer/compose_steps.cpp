/*
 * Connects composing to the reply store, signatures, taglines, help and address book, adding the
 * configuration values they need. The store's functions must be installed with set_reply_store
 * before a message can be opened or stored.
 */
#include "writer/compose_steps.h"

#include "settings/config_record.h"
#include "settings/program_files.h"
#include "tui/prompts.h"
#include "tui/shell_hooks.h"
#include "writer/address_book.h"
#include "writer/signatures.h"
#include "writer/stored_reply.h"
#include "writer/taglines.h"

namespace kelpo {

namespace {

// Installed during static initialisation in the tests: a function-local object is built
// before its first use, whatever the order of the translation units.
ReplyStore& store_hooks() {
  static ReplyStore store;
  return store;
}

}  // namespace

void set_reply_store(ReplyStore store) {
  store_hooks() = std::move(store);
}

const ReplyStore& reply_store() {
  return store_hooks();
}

bool open_reply_store() {
  // Calling an empty std::function throws, so both are tested here; outbox_store relies on this
  // before it calls append.
  if (!store_hooks().open || !store_hooks().append) {
    show_message("No reply packet is open: the message cannot be stored");
    return false;
  }
  return store_hooks().open();
}

bool outbox_store(const ReplyRecord& record) {
  if (!open_reply_store()) return false;
  return store_hooks().append(stored_reply_of(record, config().packet_type));
}

void append_signature(Handle message_file, MacroContext& macros, const char* signature_path) {
  append_signature_block(message_file, macros, user_file_path(signature_path).c_str());
}

void tagline_step(const char* message_path, MacroContext& macros) {
  // The std::string argument selects the tagline manager's overload; passing the char pointer on
  // would not.
  tagline_step(std::string(message_path), macros,
               {.packet_kind = config().packet_type, .disabled = taglines_disabled()});
}

HeaderFormHooks header_form_hooks() {
  // Both hooks are filled in, so the forms reach help and addresses without knowing the shell.
  HeaderFormHooks hooks;
  hooks.help = [](const char* topic) { shell_view_help_topic(topic, " Help "); };
  hooks.address_book = pick_address;
  return hooks;
}

}  // namespace kelpo
