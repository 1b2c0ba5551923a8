/*
 * Replaces direct calls of GMime and GLib with calls through a table of function pointers. A
 * single list of names makes the members of that table and, in the loader, the lookups that fill
 * it, so the two cannot drift apart. The redirects are written out one by one, as a macro cannot
 * produce a #define. A function therefore needs two entries: without its redirect a call stays a
 * direct reference to the library, and without its list entry the redirect names a member that
 * does not exist and fails to compile.
 */
#pragma once
// GMime, loaded when a message first needs it. Linking GMime (and GLib, GIO and the libraries
// they pull in) costs every start of the program about 5 ms of loading and relocating, most
// runs never decode a MIME part before the area list is up, and the area list is what a user
// waits for. The decoders include this header in place of <gmime/gmime.h>: every GMime and
// GLib function they call then goes through a table filled from the library on first use.

#include <gmime/gmime.h>

// Every function of GMime and GLib the decoders and the MIME packer call, the ones the
// library's own macros call included. A new call shows as an undefined symbol at link time:
// add it here.
#define KELPO_GMIME_FUNCTIONS(X)                         \
  X(g_free)                                              \
  X(g_mime_content_disposition_is_attachment)            \
  X(g_mime_content_type_get_media_subtype)               \
  X(g_mime_content_type_get_media_type)                  \
  X(g_mime_content_type_get_mime_type)                   \
  X(g_mime_content_type_get_parameter)                   \
  X(g_mime_content_type_is_type)                         \
  X(g_mime_content_type_parse)                           \
  X(g_mime_data_wrapper_new_with_stream)                 \
  X(g_mime_data_wrapper_write_to_stream)                 \
  X(g_mime_encoding_base64_decode_step)                  \
  X(g_mime_encoding_quoted_decode_step)                  \
  X(g_mime_format_options_get_default)                   \
  X(g_mime_header_get_raw_value)                         \
  X(g_mime_header_list_get_header)                       \
  X(g_mime_init)                                         \
  X(g_mime_message_get_mime_part)                        \
  X(g_mime_message_new)                                  \
  X(g_mime_message_part_get_message)                     \
  X(g_mime_message_part_get_type)                        \
  X(g_mime_message_set_mime_part)                        \
  X(g_mime_message_set_subject)                          \
  X(g_mime_multipart_add)                                \
  X(g_mime_multipart_get_count)                          \
  X(g_mime_multipart_get_part)                           \
  X(g_mime_multipart_get_type)                           \
  X(g_mime_multipart_new_with_subtype)                   \
  X(g_mime_object_get_content_disposition)               \
  X(g_mime_object_get_content_type)                      \
  X(g_mime_object_get_content_type_parameter)            \
  X(g_mime_object_get_header_list)                       \
  X(g_mime_object_get_type)                              \
  X(g_mime_object_set_content_type_parameter)            \
  X(g_mime_object_write_to_stream)                       \
  X(g_mime_parser_construct_part)                        \
  X(g_mime_parser_new_with_stream)                       \
  X(g_mime_parser_options_free)                          \
  X(g_mime_parser_options_new)                           \
  X(g_mime_parser_options_set_fallback_charsets)         \
  X(g_mime_parser_options_set_parameter_compliance_mode) \
  X(g_mime_parser_options_set_rfc2047_compliance_mode)   \
  X(g_mime_part_get_best_content_encoding)               \
  X(g_mime_part_get_content)                             \
  X(g_mime_part_get_filename)                            \
  X(g_mime_part_get_type)                                \
  X(g_mime_part_new_with_type)                           \
  X(g_mime_part_set_content)                             \
  X(g_mime_part_set_content_encoding)                    \
  X(g_mime_part_set_content_md5)                         \
  X(g_mime_part_set_filename)                            \
  X(g_mime_stream_mem_get_byte_array)                    \
  X(g_mime_stream_mem_get_type)                          \
  X(g_mime_stream_mem_new)                               \
  X(g_mime_stream_mem_new_with_buffer)                   \
  X(g_mime_stream_null_new)                              \
  X(g_mime_utils_header_encode_text)                     \
  X(g_mime_utils_structured_header_fold)                 \
  X(g_mime_utils_unstructured_header_fold)               \
  X(g_object_unref)                                      \
  X(g_type_check_instance_cast)                          \
  X(g_type_check_instance_is_a)                          \
  X(g_unichar_tolower)                                   \
  X(g_utf8_validate)                                     \
  X(internet_address_list_length)                        \
  X(internet_address_list_parse)                         \
  X(internet_address_list_to_string)

namespace kelpo::gmime_lazy {

// The pointers start as null, but load() returns the table only after it has filled each of them,
// so callers of functions() need no null check. The members bear the library's own names, which
// lets a redirect put the same word after the dot.
struct Functions {
// For g_free this gives decltype(&::g_free) g_free = nullptr. The type comes from the library's
// header, so arguments are checked as in a direct call. decltype does not evaluate its operand, so
// no reference to the symbol reaches the linker. The leading :: picks the global function and not
// the member of the same name.
#define KELPO_GMIME_POINTER(name) decltype(&::name) name = nullptr;
  KELPO_GMIME_FUNCTIONS(KELPO_GMIME_POINTER)
#undef KELPO_GMIME_POINTER
};

// The table, the library loaded on the first call. A library that cannot be loaded (or lacks
// a function) ends the program with a message saying which: nothing can be decoded without it.
const Functions& functions();

}  // namespace kelpo::gmime_lazy

#ifndef KELPO_GMIME_LOADER
// A call g_free(p) becomes ::kelpo::gmime_lazy::functions().g_free(p). The name is not expanded
// again, as the preprocessor leaves a macro's own name alone while rescanning its text. The
// redirects take no parameters, so a function passed as a callback is replaced too. They must
// follow the include of gmime.h and struct Functions, whose declarations they would otherwise
// rewrite. Macros ignore scopes: a local variable or member with one of these names would be
// replaced as well.
#define KELPO_GMIME_REDIRECT(name) ::kelpo::gmime_lazy::functions().name
#define g_free KELPO_GMIME_REDIRECT(g_free)
#define g_mime_content_disposition_is_attachment \
  KELPO_GMIME_REDIRECT(g_mime_content_disposition_is_attachment)
#define g_mime_content_type_get_media_subtype \
  KELPO_GMIME_REDIRECT(g_mime_content_type_get_media_subtype)
#define g_mime_content_type_get_media_type KELPO_GMIME_REDIRECT(g_mime_content_type_get_media_type)
// The result is a new string the caller releases with g_free, unlike the media type and subtype,
// which stay owned by the content type. For text/plain the three give "text/plain", "text" and
// "plain".
#define g_mime_content_type_get_mime_type KELPO_GMIME_REDIRECT(g_mime_content_type_get_mime_type)
#define g_mime_content_type_get_parameter KELPO_GMIME_REDIRECT(g_mime_content_type_get_parameter)
#define g_mime_content_type_is_type KELPO_GMIME_REDIRECT(g_mime_content_type_is_type)
#define g_mime_content_type_parse KELPO_GMIME_REDIRECT(g_mime_content_type_parse)
#define g_mime_data_wrapper_new_with_stream \
  KELPO_GMIME_REDIRECT(g_mime_data_wrapper_new_with_stream)
// Writes the content with its transfer encoding undone, so the target stream receives the decoded
// bytes.
#define g_mime_data_wrapper_write_to_stream \
  KELPO_GMIME_REDIRECT(g_mime_data_wrapper_write_to_stream)
// Decodes piece by piece: the caller's state and save variables start at zero and must be carried
// from one piece to the next, since a piece may end inside a group of four characters.
#define g_mime_encoding_base64_decode_step KELPO_GMIME_REDIRECT(g_mime_encoding_base64_decode_step)
// Needs the same carried state, as an escape such as "=3D" may be split between two pieces.
#define g_mime_encoding_quoted_decode_step KELPO_GMIME_REDIRECT(g_mime_encoding_quoted_decode_step)
#define g_mime_format_options_get_default KELPO_GMIME_REDIRECT(g_mime_format_options_get_default)
#define g_mime_header_get_raw_value KELPO_GMIME_REDIRECT(g_mime_header_get_raw_value)
#define g_mime_header_list_get_header KELPO_GMIME_REDIRECT(g_mime_header_list_get_header)
// Loading the table does not initialise GMime. This call is still needed before the other GMime
// functions are used.
#define g_mime_init KELPO_GMIME_REDIRECT(g_mime_init)
#define g_mime_message_get_mime_part KELPO_GMIME_REDIRECT(g_mime_message_get_mime_part)
#define g_mime_message_new KELPO_GMIME_REDIRECT(g_mime_message_new)
#define g_mime_message_part_get_message KELPO_GMIME_REDIRECT(g_mime_message_part_get_message)
// The library's type macros, such as GMIME_IS_MESSAGE_PART, expand to this call where they are
// used, so it needs a redirect even if the calling code never spells the name.
#define g_mime_message_part_get_type KELPO_GMIME_REDIRECT(g_mime_message_part_get_type)
#define g_mime_message_set_mime_part KELPO_GMIME_REDIRECT(g_mime_message_set_mime_part)
#define g_mime_message_set_subject KELPO_GMIME_REDIRECT(g_mime_message_set_subject)
// The multipart takes its own reference to the part; the caller still has to release the one it
// holds.
#define g_mime_multipart_add KELPO_GMIME_REDIRECT(g_mime_multipart_add)
// Counts direct children only: a nested multipart is one part, whatever it contains.
#define g_mime_multipart_get_count KELPO_GMIME_REDIRECT(g_mime_multipart_get_count)
#define g_mime_multipart_get_part KELPO_GMIME_REDIRECT(g_mime_multipart_get_part)
#define g_mime_multipart_get_type KELPO_GMIME_REDIRECT(g_mime_multipart_get_type)
#define g_mime_multipart_new_with_subtype KELPO_GMIME_REDIRECT(g_mime_multipart_new_with_subtype)
// Gives null for a part without a Content-Disposition header.
#define g_mime_object_get_content_disposition \
  KELPO_GMIME_REDIRECT(g_mime_object_get_content_disposition)
#define g_mime_object_get_content_type KELPO_GMIME_REDIRECT(g_mime_object_get_content_type)
#define g_mime_object_get_content_type_parameter \
  KELPO_GMIME_REDIRECT(g_mime_object_get_content_type_parameter)
#define g_mime_object_get_header_list KELPO_GMIME_REDIRECT(g_mime_object_get_header_list)
#define g_mime_object_get_type KELPO_GMIME_REDIRECT(g_mime_object_get_type)
#define g_mime_object_set_content_type_parameter \
  KELPO_GMIME_REDIRECT(g_mime_object_set_content_type_parameter)
#define g_mime_object_write_to_stream KELPO_GMIME_REDIRECT(g_mime_object_write_to_stream)
// The caller owns the returned object, which is null when parsing fails.
#define g_mime_parser_construct_part KELPO_GMIME_REDIRECT(g_mime_parser_construct_part)
#define g_mime_parser_new_with_stream KELPO_GMIME_REDIRECT(g_mime_parser_new_with_stream)
// Parser options are not a GObject, so they are released here and not with g_object_unref.
#define g_mime_parser_options_free KELPO_GMIME_REDIRECT(g_mime_parser_options_free)
#define g_mime_parser_options_new KELPO_GMIME_REDIRECT(g_mime_parser_options_new)
#define g_mime_parser_options_set_fallback_charsets \
  KELPO_GMIME_REDIRECT(g_mime_parser_options_set_fallback_charsets)
#define g_mime_parser_options_set_parameter_compliance_mode \
  KELPO_GMIME_REDIRECT(g_mime_parser_options_set_parameter_compliance_mode)
#define g_mime_parser_options_set_rfc2047_compliance_mode \
  KELPO_GMIME_REDIRECT(g_mime_parser_options_set_rfc2047_compliance_mode)
// The choice depends on the bytes of the part, so the content has to be set first.
#define g_mime_part_get_best_content_encoding \
  KELPO_GMIME_REDIRECT(g_mime_part_get_best_content_encoding)
#define g_mime_part_get_content KELPO_GMIME_REDIRECT(g_mime_part_get_content)
// Falls back to the "name" parameter of the content type when the disposition has no file name.
#define g_mime_part_get_filename KELPO_GMIME_REDIRECT(g_mime_part_get_filename)
#define g_mime_part_get_type KELPO_GMIME_REDIRECT(g_mime_part_get_type)
#define g_mime_part_new_with_type KELPO_GMIME_REDIRECT(g_mime_part_new_with_type)
#define g_mime_part_set_content KELPO_GMIME_REDIRECT(g_mime_part_set_content)
#define g_mime_part_set_content_encoding KELPO_GMIME_REDIRECT(g_mime_part_set_content_encoding)
#define g_mime_part_set_content_md5 KELPO_GMIME_REDIRECT(g_mime_part_set_content_md5)
#define g_mime_part_set_filename KELPO_GMIME_REDIRECT(g_mime_part_set_filename)
// The array belongs to the stream: copy what is needed before the stream is released.
#define g_mime_stream_mem_get_byte_array KELPO_GMIME_REDIRECT(g_mime_stream_mem_get_byte_array)
#define g_mime_stream_mem_get_type KELPO_GMIME_REDIRECT(g_mime_stream_mem_get_type)
#define g_mime_stream_mem_new KELPO_GMIME_REDIRECT(g_mime_stream_mem_new)
#define g_mime_stream_mem_new_with_buffer KELPO_GMIME_REDIRECT(g_mime_stream_mem_new_with_buffer)
#define g_mime_stream_null_new KELPO_GMIME_REDIRECT(g_mime_stream_null_new)
#define g_mime_utils_header_encode_text KELPO_GMIME_REDIRECT(g_mime_utils_header_encode_text)
#define g_mime_utils_structured_header_fold \
  KELPO_GMIME_REDIRECT(g_mime_utils_structured_header_fold)
#define g_mime_utils_unstructured_header_fold \
  KELPO_GMIME_REDIRECT(g_mime_utils_unstructured_header_fold)
// Drops one reference; the object is destroyed only when the last one goes. Parts, streams and
// parsers are released this way.
#define g_object_unref KELPO_GMIME_REDIRECT(g_object_unref)
#define g_type_check_instance_cast KELPO_GMIME_REDIRECT(g_type_check_instance_cast)
#define g_type_check_instance_is_a KELPO_GMIME_REDIRECT(g_type_check_instance_is_a)
#define g_unichar_tolower KELPO_GMIME_REDIRECT(g_unichar_tolower)
// With a length given, a NUL inside that length makes the text invalid; with -1 the text ends at
// its first NUL.
#define g_utf8_validate KELPO_GMIME_REDIRECT(g_utf8_validate)
#define internet_address_list_length KELPO_GMIME_REDIRECT(internet_address_list_length)
// Gives null when no address can be read, so the result needs a test before its length is asked
// for.
#define internet_address_list_parse KELPO_GMIME_REDIRECT(internet_address_list_parse)
#define internet_address_list_to_string KELPO_GMIME_REDIRECT(internet_address_list_to_string)
#endif
