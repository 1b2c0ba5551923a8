#pragma once
// Reading one open packet: the area list, the message list and the viewer over the packet's
// message base, one area open at a time, with reading that runs on across areas, and the
// personal mail of the whole packet.

#include <memory>
#include <string>

#include "packets/message_base.h"
#include "reader/area_list_window.h"
#include "reader/message_list_window.h"
#include "reader/message_viewer.h"
#include "reader/opened_packet.h"

namespace kelpo {

class PacketReader : public OpenedPacket {
 public:
  // Around a message base already loaded; without areas the reader has no windows.
  PacketReader(std::unique_ptr<MessageBase> base, const std::string& packet_name);
  // An empty reader; open() builds its base.
  PacketReader();
  ~PacketReader() override;

  // Builds the message base from a packet converted into `work_dir` (load_message_base) and,
  // when it has areas, the windows. Returns the loading result (1 on success); a base that
  // cannot be built is released.
  int open(const char* work_dir, const char* packet_file);

  MessageBase& base() override { return *base_; }
  // The personal-mail question (once per packet), then the reading loop.
  void read() override;

  // The reading loop: the area list until Esc. Without a usable base it says so and returns.
  void read_areas();
  // "You have mail": asked once, when the packet holds personal messages.
  void offer_personal_mail();
  // The list of the messages addressed to the user, with the viewer.
  void personal_mail_list();
  // Opens the area's files and lists the messages from the header at `first` (`records` of
  // them; -1: the area's messages) that pass the filter, on their own and in the personal list's
  // colours, with the viewer; "No record contains the keyword(s) specified" when none does.
  void list_matching(AreaEntry& entry, uint32_t first, int records, const MessageFilter& filter);

  bool has_windows() const { return area_list_ != nullptr; }
  int area_count() const { return has_windows() ? base_->area_count() : 0; }
  const char* packet_name() const { return packet_name_; }
  bool mail_question_asked() const { return mail_asked_; }
  AreaListWindow* area_list() { return area_list_.get(); }
  MessageListWindow* message_list() { return message_list_.get(); }
  MessageViewer* viewer() { return viewer_.get(); }

  // "Host : " and the board's name on the top row.
  void draw_host_row() const;

 private:
  enum class Start { kList, kFirstMessage, kLastMessage };
  void set_name(const std::string& packet_name);
  void make_windows();
  // Whether Enter (or stepping) opens the area: it has messages, or a SOUP area has not been
  // counted yet.
  bool can_open(const AreaEntry& entry) const;
  // The next area from `index` in `direction` that can be opened; -1 when none.
  int next_area(int index, int direction) const;
  // Opens the area, runs its list and viewer and closes it: what ended it (a viewer's step
  // past either end; kLeft for Esc or an area that cannot be read).
  ViewEnd read_area(int index, Start start);
  // The list (or, with `start`, the viewer at once) until the list is left (kLeft); with
  // `stay_in_list` stepping past either end comes back to the list.
  ViewEnd browse(MessageListWindow& list, Start start, bool stay_in_list);

  std::unique_ptr<MessageBase> base_;
  std::unique_ptr<MessageListWindow> message_list_;
  std::unique_ptr<MessageViewer> viewer_;
  std::unique_ptr<AreaListWindow> area_list_;
  char packet_name_[13] = {};
  bool mail_asked_ = false;
};

}  // namespace kelpo
