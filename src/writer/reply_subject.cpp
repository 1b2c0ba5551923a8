#include "writer/reply_subject.h"

#include "writer/reply_record.h"

namespace kelpo {

bool has_re_prefix(const char* subject) {
  if (!subject) return false;
  if ((subject[0] != 'R' && subject[0] != 'r') || (subject[1] != 'E' && subject[1] != 'e'))
    return false;
  const char* p = subject + 2;
  while (*p == ' ') ++p;
  return *p == ':';
}

std::string reply_subject(const char* source_subject, bool add_re) {
  const std::string subject = source_subject ? source_subject : "";
  std::string result = add_re && !has_re_prefix(subject.c_str()) ? "Re: " + subject : subject;
  if (result.size() >= sizeof(ReplyRecord::subject))
    result.resize(sizeof(ReplyRecord::subject) - 1);
  return result;
}

}  // namespace kelpo
