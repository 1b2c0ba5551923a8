#pragma once
// The Mail-Received folder's viewer: one stored message full-screen, the folder's header block
// above it, stepping through the folder's records, with the commands of the folder (kill,
// write, header, reply, forward, address and tagline capture).

#include <cstdint>
#include <string>

#include "folders/folder_viewer.h"
#include "reader/rfc_header_reader.h"

namespace kelpo {

// Entries this long or longer are loaded only in part.
inline constexpr uint32_t kReceivedViewTooLong = 32767;
inline constexpr uint32_t kReceivedViewLimit = 31742;

class ReceivedViewer : public FolderViewer {
 public:
  explicit ReceivedViewer(RecordFile& folder);

  // The message on the screen.
  RecordFile& folder() { return folder_; }
  uint32_t record_number() const { return n_; }
  const std::string& entry() const { return entry_.text; }
  uint16_t header_length() const;  // bytes of the entry before the body
  int message_kind() const;        // PacketType of the packet it came from
  bool from_list() const;          // an Internet or SOUP list or digest message
  RfcHeaderReader& rfc() { return rfc_; }

  // Sets the replied bit and the reply time of the current record and writes it back.
  void note_reply(uint32_t unix_time);

  void draw_header_block() override;
  KeyHandling view_key(KeyCode key) override;

 private:
  bool load(uint32_t n) override;
  void reply(bool forward);
  void show_full_header();

  std::size_t shown_header_ = 0;
  RfcHeaderReader rfc_;
};

}  // namespace kelpo
