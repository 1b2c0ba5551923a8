/*
 * Packs one attachment and an optional description into a MIME message, built wholly in memory and
 * then handed to the file layer in one call. Both inputs are read into byte vectors, wrapped as
 * GMime parts and gathered under a multipart/mixed container. Each GMime object is held by a smart
 * pointer that drops one reference, so an early return releases whatever was built.
 */
#include "packets/mime_pack.h"

#include "packets/gmime_lazy.h"

#include <memory>
#include <string>
#include <vector>

#include "storage/file_layer.h"

namespace kelpo {

namespace {

// Clearing first means a file that can't be opened leaves the vector empty, which the description
// relies on. An empty file counts as success without a read; a short read counts as failure.
bool read_whole(const std::string& path, std::vector<unsigned char>& out) {
  out.clear();
  const File h = File::open(path.c_str(), kOpenRead);
  if (!h) return false;
  const int32_t length = file_length(h.get());
  if (length < 0) return false;
  out.resize(static_cast<std::size_t>(length));
  return length == 0 || file_read(h.get(), out.data(), length) == length;
}

// Owns one GObject reference.
struct Unref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using Owned = std::unique_ptr<T, Unref>;

// The static initialiser runs once per process, however often messages are packed.
void init_once() {
  static const bool done = [] {
    g_mime_init();
    return true;
  }();
  (void)done;
}

// GMime containers take their own reference to what they are given, so the stream and wrapper
// released here live on inside the part.
Owned<GMimePart> part_of(const char* type, const char* subtype,
                         const std::vector<unsigned char>& bytes) {
  Owned<GMimePart> part(g_mime_part_new_with_type(type, subtype));
  Owned<GMimeStream> stream(
      g_mime_stream_mem_new_with_buffer(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  Owned<GMimeDataWrapper> content(
      g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
  g_mime_part_set_content(part.get(), content.get());
  return part;
}

// The charset of a reply text: plain ASCII, UTF-8 as Linux editors write it, or else the code
// page the program's own texts use.
const char* charset_of(const std::vector<unsigned char>& bytes) {
  bool ascii = true;
  for (unsigned char c : bytes) ascii = ascii && c < 128;
  // Empty text also ends here, since no byte cleared the flag.
  if (ascii) return "us-ascii";
  // The bytes C3 A9 pass as UTF-8, while a lone 82 does not and gives IBM437.
  return g_utf8_validate(reinterpret_cast<const char*>(bytes.data()),
                         static_cast<gssize>(bytes.size()), nullptr)
             ? "utf-8"
             : "IBM437";
}

std::string file_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool mime_pack(const MimePacking& job) {
  std::vector<unsigned char> text, attachment;
  if (!read_whole(job.attachment_file, attachment)) return false;
  read_whole(job.description_file, text);  // a missing text leaves the description empty
  init_once();

  Owned<GMimeMessage> message(g_mime_message_new(FALSE));
  g_mime_message_set_subject(message.get(), job.subject.c_str(), nullptr);
  Owned<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));

  Owned<GMimePart> description = part_of("text", "plain", text);
  g_mime_object_set_content_type_parameter(GMIME_OBJECT(description.get()), "charset",
                                           charset_of(text));
  // The choice scans the part's content, so it must come after the content is set. The 7-bit
  // constraint keeps bytes above 127 from being written raw.
  g_mime_part_set_content_encoding(
      description.get(),
      g_mime_part_get_best_content_encoding(description.get(), GMIME_ENCODING_CONSTRAINT_7BIT));
  g_mime_multipart_add(mixed.get(), GMIME_OBJECT(description.get()));

  Owned<GMimePart> file = part_of("application", "octet-stream", attachment);
  g_mime_part_set_filename(file.get(), file_name(job.attachment_file).c_str());
  g_mime_part_set_content_encoding(file.get(), GMIME_CONTENT_ENCODING_BASE64);
  g_mime_part_set_content_md5(file.get(), nullptr);  // computed from the content
  g_mime_multipart_add(mixed.get(), GMIME_OBJECT(file.get()));

  g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
  Owned<GMimeStream> out(g_mime_stream_mem_new());
  if (g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), nullptr, out.get()) < 0)
    return false;
  // The array still belongs to the stream, so it must be used before the stream is released.
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
  return file_replace_with(job.output_file.c_str(), bytes->data, static_cast<int>(bytes->len));
}

}  // namespace kelpo
