#pragma once
// The viewer's commands on the message on the screen: print it, write it to a text file,
// export it in RFC form, view the file last written, save it to a Mail-Received folder and
// show its RFC header lines.

#include <string>

#include "packets/bluewave_records.h"
#include "reader/folder_hooks.h"
#include "storage/file_layer.h"

namespace kelpo {

class MessageViewer;

// The message's text appended to `out` as a text file takes it, by packet kind: Bluewave
// loses a leading blank, its CRs become line ends and its LFs go; QWK line ends (0xE3) become
// line ends and the blanks and zero bytes that fill its last block go; Internet and SOUP texts
// are copied as they are. A line end is one LF. Nothing is written when the text file cannot
// be positioned at the text (false); false too when a write comes up short.
bool copy_message_for_file(Handle text, const FtiRecord& header, int kind, Handle out);

// P: asks, then prints the printable header and the text.
void print_message(MessageViewer& viewer);
// W: the printable header and the text to a file the user names.
void write_message_to_file(MessageViewer& viewer);
// Alt-W: the text with its RFC header block, Internet packets only.
void export_rfc_message(MessageViewer& viewer);
// V: shows the file the last W wrote.
void view_written_file();
// The file the last W wrote ("" before the first), and the last RFC export.
const std::string& last_written_file();
const std::string& last_rfc_export();
void forget_written_files();

// Alt-F and Alt-G: the local or the global Mail-Received folder.
void save_message_to_folder(MessageViewer& viewer, ReceivedFolderChoice which);

// H: the RFC header block in a list; with `value`, Enter hands back the value of the line
// under the bar and true.
bool show_message_header(MessageViewer& viewer, std::string* value = nullptr);

}  // namespace kelpo
