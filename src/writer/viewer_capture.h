#pragma once
// The viewer's capture keys, as the shell installs them into the reader's capture hooks:
// T takes a line of the message into the tagline file, A captures the sender's address into
// the address book through the capture form.

#include "packets/bluewave_records.h"

namespace kelpo {

class MessageViewer;
class RfcHeaderReader;
class TextPageView;

void capture_tagline_from(MessageViewer& viewer);
void capture_address_from(MessageViewer& viewer);

// The same over any view of a message (the folder viewer's): `header` and `rfc` are the
// message's; the view's packet kind and origin address say how its address is found.
void capture_tagline_on(TextPageView& view);
void capture_address_on(TextPageView& view, const FtiRecord& header, RfcHeaderReader& rfc);

}  // namespace kelpo
