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

namespace {

// The opacity at the start of `line` (after blanks and an optional '+'): true
// with `opacity` set and `end` at the first character after the number.
bool readLeadingOpacity(const std::string& line, float& opacity, std::size_t& end) {
  std::size_t begin = 0;
  while (begin < line.size() && isBlank(line[begin])) ++begin;
  if (begin < line.size() && line[begin] == '+') ++begin;
  // from_chars reads digits only in the classic form, whatever the locale;
  // its "inf" and "nan" are refused by the range check below.
  double value = 0;
  const char* first = line.data() + begin;
  auto result = std::from_chars(first, line.data() + line.size(), value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr == first) return false;
  if (!(value >= 0.0 && value <= 1.0)) return false;
  opacity = value == 0.0 ? 0.0f : static_cast<float>(value); // "-0" is stored as 0
  end = static_cast<std::size_t>(result.ptr - line.data());
  return true;
}

} // namespace

bool parseOpacity(const std::string& line, float& opacity) {
  std::size_t end = 0;
  return readLeadingOpacity(line, opacity, end);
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

void NetworkReader::skipRestOfLine() {
  for (;;) {
    int c = in_.get();
    if (c == std::char_traits<char>::eof()) {
      atEnd_ = true;
      return;
    }
    if (c == '\n') return;
  }
}

bool NetworkReader::readOpacity(float& opacity, std::string& error) {
  std::string line;
  bool whole = true;
  do {
    if (atEnd_) {
      error = "the opacity line is missing";
      return false;
    }
    whole = readLine(line, kMaxOpacityLineLength);
  } while (whole && line.find_first_not_of(" \t\v\f") == std::string::npos);
  float value = 0;
  std::size_t end = 0;
  // In an over-long line the number must end clear of the cut: a number (or
  // an exponent such as "e+5") running into it is not known whole.
  if (!readLeadingOpacity(line, value, end) || (!whole && end + 3 > line.size())) {
    error = "the opacity line does not start with a number between 0 and 1: " + line.substr(0, kMaxOpacityLineLength);
    return false;
  }
  if (!whole) skipRestOfLine(); // what follows the number is not looked at
  opacity = value;
  skipWhiteSpace();
  return true;
}

} // namespace network
