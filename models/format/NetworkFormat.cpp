#include "NetworkFormat.h"

#include <charconv>
#include <locale>
#include <sstream>

namespace network {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

std::string formatOpacity(float opacity) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << opacity;
  return out.str();
}

bool formatNetwork(const std::vector<Entry>& entries, std::string& text, std::string& error) {
  std::string built;
  for (const Entry& entry : entries) {
    if (entry.path.find_first_of("\r\n") != std::string::npos) {
      error = "the path holds a line end: " + entry.path;
      return false;
    }
    built += entry.path;
    built += '\n';
    built += formatOpacity(entry.opacity);
    built += '\n';
  }
  text.swap(built);
  return true;
}

bool parseOpacity(const std::string& line, float& opacity) {
  std::size_t begin = 0, end = line.size();
  while (begin < end && isBlank(line[begin])) ++begin;
  while (end > begin && isBlank(line[end - 1])) --end;
  if (begin < end && line[begin] == '+') ++begin;
  if (begin == end) return false;
  // from_chars reads digits only in the classic form, whatever the locale;
  // its "inf" and "nan" are refused by the range check below.
  double value = 0;
  const char* first = line.data() + begin;
  const char* last = line.data() + end;
  auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != last) return false;
  if (!(value >= 0.0 && value <= 1.0)) return false;
  opacity = static_cast<float>(value);
  return true;
}

bool NetworkReader::readLine(std::string& line, std::size_t limit) {
  line.clear();
  // A trailing CR belongs to a CRLF line end, so one extra character is
  // allowed until the end of the line shows whether it was a CR.
  for (;;) {
    int c = in_.get();
    if (c == std::char_traits<char>::eof()) {
      atEnd_ = true;
      break;
    }
    if (c == '\n') break;
    if (line.size() > limit) {
      in_.unget();
      return false;
    }
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.size() <= limit;
}

void NetworkReader::skipWhiteSpace() {
  // Blank characters at the start of the next path line are kept for it:
  // a path may begin with a blank.
  pending_.clear();
  for (;;) {
    int c = in_.peek();
    if (c == std::char_traits<char>::eof()) {
      atEnd_ = true;
      pending_.clear();
      return;
    }
    if (c == '\n') {
      pending_.clear();
    } else if (isBlank(static_cast<char>(c))) {
      if (pending_.size() > kMaxPathLength) return; // readPath refuses it
      pending_.push_back(static_cast<char>(c));
    } else {
      return;
    }
    in_.get();
  }
}

bool NetworkReader::readPath(std::string& path, std::string& error) {
  std::string start;
  start.swap(pending_);
  std::size_t limit = start.size() <= kMaxPathLength ? kMaxPathLength - start.size() : 0;
  std::string rest;
  bool fits = start.size() <= kMaxPathLength && readLine(rest, limit);
  if (!fits) {
    error = "path longer than " + std::to_string(kMaxPathLength) + " characters";
    return false;
  }
  path = start + rest;
  return true;
}

bool NetworkReader::readOpacity(float& opacity, std::string& error) {
  std::string line;
  do {
    if (atEnd_) {
      error = "the opacity line is missing";
      return false;
    }
    if (!readLine(line, kMaxOpacityLineLength)) {
      error = "the opacity line is not a number between 0 and 1";
      return false;
    }
  } while (line.find_first_not_of(" \t\v\f") == std::string::npos);
  if (!parseOpacity(line, opacity)) {
    error = "the opacity line is not a number between 0 and 1: " + line;
    return false;
  }
  skipWhiteSpace();
  return true;
}

} // namespace network
