#pragma once
// The viewer's capture keys, as the shell installs them into the reader's capture hooks:
// T takes a line of the message into the tagline file, A captures the sender's address into
// the address book through the capture form.

namespace kelpo {

class MessageViewer;

void capture_tagline_from(MessageViewer& viewer);
void capture_address_from(MessageViewer& viewer);

}  // namespace kelpo
