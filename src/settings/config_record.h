#pragma once
// The one settings record of the program, filled from the settings file at start-up and copied
// whole around a host visit. Fields are named after their INI keys; texts are NUL-terminated
// arrays of fixed width, so a setting longer than its field is cut to width - 1.

#include <cstdint>

namespace kelpo {

// A truth value as the record stores it: a 16-bit word holding 0 or 1.
using Bool16 = int16_t;

struct ConfigRecord;
// The program's status colour: `status_color`, or reverse video while it holds no colour.
uint8_t status_attr(const ConfigRecord& c);

struct ConfigRecord {
  char ver_num[10];  // [SYSTEM]; must equal ini_version()
  char host_id[70];  // current host; not stored in the settings file
  char up_load[70];
  char down_load[70];
  char folder_dir[70];
  Bool16 folder_auto_save;
  int32_t MAX_INBOX_MSG_LENGTH;  // [MISC] `MAX INBOX MSG LENGTH`
  char folder_internet[9];
  char folder_bbs[9];
  char incoming_export_upper[70];  // upper-case copy of Incoming_Export_File
  char outgoing_export_upper[70];  // upper-case copy of Outgoing_Export_File
  char EXT_qwk[80];
  char EXT_BW[80];
  char EXT_INTERNET[80];
  int16_t packet_type;   // current PacketType; not stored in the settings file
  Bool16 add_tear_line;  // run-time flag; not stored in the settings file
  char editor[70];
  char spell_checker[70];
  char comm_prog[70];
  char tagline_mgr[70];
  char Quote_Internet[64];
  char Quote_Fido[64];
  int16_t quote_margin;
  Bool16 quote_wrap;
  char Fido[30];
  char Internet[70];
  char WWW[80];
  char Place[60];
  char Address_Book[70];
  char Fwd_start[71];
  char Fwd_date[71];
  char Fwd_from[71];
  char Fwd_to[71];
  char Fwd_subj[71];
  char Fwd_end[71];
  int16_t default_archiver;  // [archiver] `default`, 0-4
  char ZIP[65];
  char UNZIP[65];
  char ARC[65];
  char LZH[65];
  char PAK[65];
  char ARJ[65];
  char UC2[65];
  char RAR[65];
  char Incoming_Export_File[70];
  char Outgoing_Export_File[70];
  char Saved_RFC_To[70];
  Bool16 Swap_on_Edit;
  Bool16 Swap_on_Spell;
  Bool16 Swap_on_Archive;
  Bool16 swap_on_shell;
  Bool16 is_redirect;
  Bool16 qwk_expert_mode;
  Bool16 Compress_Internet_Replies;
  Bool16 append_from_line;
  Bool16 show_bulletin;
  Bool16 show_kludges;
  Bool16 use_bookmark;
  Bool16 is_re_4_reply;
  Bool16 Sort_Address;
  Bool16 Disable_Tagline;  // taken once at start-up
  Bool16 Tagline_HighBit;
  Bool16 Tagline_Random;
  Bool16 Delete_Empty_Packet;
  Bool16 List_Empty_Area;
  Bool16 Use_Del_As_Esc;
  Bool16 Set_Keyboard_fast;
  Bool16 is_fido_2_internet;
  Bool16 Decode_Messages;  // MIME, header words and charsets made readable
  int16_t page_len;
  char To[20];       // [INTERNET_GATEWAY]
  char Address[20];  // [INTERNET_GATEWAY]
  char Signature[70];
  char name[70];      // the user's full name, in the user-name section
  char Alias[9][70];  // [INFO] Alias1 ... Alias9
  int16_t main_color;
  int16_t status_color;
  int16_t hdr_frame;
  int16_t hdr_text;
  int16_t msg_quote;
  int16_t msg_initial;
  int16_t msg_initial_spc;
  int16_t msg_tagline;
  int16_t msg_origin;
  int16_t msg_tearline;
  int16_t msg_text;
  int16_t msg_kludge;
  char curtain[2];  // [LOGO]; empty: the built-in fill character
};

// The program-wide record (all zero until the settings are loaded).
ConfigRecord& config();

// Zero everywhere except the twelve colour attributes: what reading a settings file starts from.
ConfigRecord zeroed_config_record();

// Every field at the default of its key, as if each key were absent from a complete file.
ConfigRecord default_config_record();

// [MISC] `message_list_order`, the one setting kept outside the record (sort order of the
// message list), so that a host visit's copy of the record does not restore it.
int16_t message_list_order();
void set_message_list_order(int16_t order);

}  // namespace kelpo
