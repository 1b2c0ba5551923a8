#pragma once
// Reply packing: what the replies of a host visit become on the way to the board.

namespace kelpo {

// Finishes a reply packing an earlier run left undone, from the "info" file of the current
// directory (an archiver command line, then the reply packet's path).
void replay_info();

}  // namespace kelpo
