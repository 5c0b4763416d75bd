#include "status/entry_text.h"

#include "platform/failure.h"
#include "status/information.h"

namespace File {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSourcePrefix = "SET SOURCE";

}  // namespace

std::string PrependSource(std::string& source, std::string_view body) {
  platform::OperationScope operation("PrependSource");
  if (text::TrimView(body).empty()) return "";
  std::string_view trimmed = text::TrimView(source);
  if (trimmed.empty() || trimmed == "0.0.0.0") source = STATUS::GetLocalID();
  std::string entry = "SET SOURCE = " + source;
  entry += kLineEnd;
  entry += body;
  return entry;
}

std::string StripEntryText(std::string& entry) {
  if (entry.starts_with(kLineEnd)) entry.erase(0, kLineEnd.size());
  if (entry.ends_with(kLineEnd)) entry.erase(entry.size() - kLineEnd.size());
  return text::Trim(entry);
}

text::TextPair ParseSource(std::string_view entry) {
  platform::OperationScope operation("ParseSource");
  if (text::Upper(entry.substr(0, kSourcePrefix.size())) != kSourcePrefix)
    return {STATUS::GetLocalID(), std::string(entry)};
  size_t lineEnd = entry.find(kLineEnd);
  size_t equals = entry.find('=');
  // Without a "=" the whole first line names the source.
  size_t sourceStart = equals == std::string_view::npos ? 0 : equals + 1;
  // The source line must end, and after its "=": anything else leaves no
  // stretch for the source, and guessing one would put a wrong sender on
  // the entry.
  if (lineEnd == std::string_view::npos)
    platform::Fail("parse source line", "", "the text has no line break after \"SET SOURCE\"");
  if (lineEnd < sourceStart)
    platform::Fail("parse source line", "",
                   "the first line break stands before the first \"=\" of the text");
  text::TextPair pair;
  pair.first = text::Trim(entry.substr(sourceStart, lineEnd - sourceStart));
  std::string_view body = text::TrimView(entry.substr(lineEnd + kLineEnd.size()));
  if (body.starts_with(kLineEnd)) body.remove_prefix(kLineEnd.size());
  if (body.ends_with(kLineEnd)) body.remove_suffix(kLineEnd.size());
  pair.second = std::string(body);
  return pair;
}

}  // namespace File
