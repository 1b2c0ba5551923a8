/*
 * Looks up the template for a recipient and area, then fills a blank signature and editor from the
 * settings.
 */
#include "writer/message_template.h"

#include "settings/config_record.h"
#include "settings/identity.h"
#include "text/text_utils.h"

namespace kelpo {

ReplyTemplate message_template(const char* recipient, const char* area_title,
                               const ConfigRecord& settings) {
  ReplyTemplate t = lookup_template(recipient, area_title, settings.host_id, settings.packet_type);
  const bool rfc = settings.packet_type == kPacketInternet || settings.packet_type == kPacketSoup;
  // Only Internet and SOUP packets fall back to the configured signature; in other kinds an empty
  // one stays empty.
  if (rfc && t.text[kTemplateSignature][0] == '\0')
    u4ncpy(t.text[kTemplateSignature], settings.Signature, kTemplateTextSize);
  if (t.text[kTemplateEditor][0] == '\0')
    u4ncpy(t.text[kTemplateEditor], settings.editor, kTemplateTextSize);
  return t;
}

}  // namespace kelpo
