#pragma once
// The packet list of a host visit and what the packet set's Files items do with it: open and
// read a packet (it stays unpacked in a work subdirectory until closed), list the open ones,
// close one or all (re-packing a packet whose reading status changed, so that the next opening
// starts where the user left off), and at the end offer the packets marked for deletion.
//
// The host visit drives it through its packet_list_* seams (shell/host_visit.h): build on
// entering, draw under the menus, delete the marked packets and close all at the end, release.

#include <string>

#include "packetdir/packet_list_window.h"

namespace kelpo {

// The list of the visit under way; nullptr outside a visit.
PacketList* packet_list();

// Open Packet (mode 0) and List Packet (mode 1): the list until Esc; Enter opens the packet
// under the bar (unless it is open already) and reads it.
void open_packet_menu(int mode);
// Close Packet: the open packets; Enter closes the one chosen.
void close_packet_menu();
// Close All Packets from the menu, which says so when none is open.
void close_all_packets_menu();
// Every open packet closed (also at the end of a visit); the current one is released first.
void close_all_packets();
// Closes one open packet (an index into the list's entries): re-packs it when its reading
// status changed, empties and removes its unpack directory and takes it off the open list.
void close_packet(int index);
// Asks about each packet marked for deletion, in list order (Yes/No/All/Quit).
void delete_marked_packets();

// The unpack directory for a packet that is not open: the work directory's subdirectory named
// after the packet's extension ("packet" when it has none). A name that an open packet already
// uses, or the reply directory's, gets "-2", "-3", ... so that no two packets share a directory.
std::string unpack_dir_for(const PacketList& list, int index, const std::string& work_dir);

// What the host visit does when a packet of its list has opened (the host's information
// file may have come with it).
struct PacketListHooks {
  void (*packet_opened)() = nullptr;
};
void set_packet_list_hooks(const PacketListHooks& hooks);

// The packet list: built from the download directory on entering, drawn under the menus,
// and at the end the packets marked for deletion offered, every open packet closed and the
// list released. The open packet's name ("" when none) and number for the status bar.
void packet_list_build();
void packet_list_draw();
void packet_list_delete_marked();
void packet_list_close_all();
void packet_list_release();
const char* packet_list_open_name();
int packet_list_open_number();

}  // namespace kelpo
