/*
 * Recognises one door by the first characters of the creator text, ignoring letter case, so
 * whatever follows the name makes no difference.
 */
#include "packets/door_names.h"

#include <cstring>

#include "packets/bluewave_records.h"
#include "text/text_utils.h"

namespace kelpo {

bool names_other_door(const char* creator) {
  const std::size_t n = std::strlen(kOtherDoorName);
  char head[sizeof(InfHeader::creator) + 1] = {};
  u4ncpy(head, creator, sizeof head);
  if (std::strlen(head) < n) return false;
  head[n] = '\0';
  return compare_nocase(head, kOtherDoorName) == 0;
}

}  // namespace kelpo
