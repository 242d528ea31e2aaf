#include "LineSetFormat.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

class Cursor {
public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool atEnd() const { return pos_ >= text_.size(); }
  std::size_t offset() const { return pos_; }
  char peek() const { return text_[pos_]; }
  char take() { return text_[pos_++]; }

  void skipBlanks() {
    while (!atEnd() && isBlank(text_[pos_])) ++pos_;
  }

  // Like formatted extraction: blanks first, an optional "+" sign, then the
  // longest number; the character after it (a brace, say) stays. from_chars
  // ignores the global locale, so "1.5" reads the same everywhere.
  bool readFloat(float& value) {
    skipBlanks();
    const char* first = text_.data() + pos_ + skipPlus();
    const char* last = text_.data() + text_.size();
    auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // "inf" and "nan" are not numbers a stream reads, and would spoil the bounds.
    if (error != std::errc() || !std::isfinite(value)) return false;
    pos_ = static_cast<std::size_t>(end - text_.data());
    return true;
  }

  bool readInt(int& value) {
    skipBlanks();
    const char* first = text_.data() + pos_ + skipPlus();
    const char* last = text_.data() + text_.size();
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc()) return false;
    pos_ = static_cast<std::size_t>(end - text_.data());
    return true;
  }

private:
  // 1 if a "+" stands before a digit or a point; from_chars takes no "+".
  std::size_t skipPlus() const {
    if (pos_ + 1 < text_.size() && text_[pos_] == '+') {
      char next = text_[pos_ + 1];
      if ((next >= '0' && next <= '9') || next == '.') return 1;
    }
    return 0;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

void addToBounds(LineSetData& data, const std::vector<float>& points) {
  for (std::size_t p = 0; p + 2 < points.size(); p += 3) {
    const float* point = &points[p];
    if (!data.anyPoint) {
      for (int a = 0; a < 3; ++a) data.boundsMin[a] = data.boundsMax[a] = point[a];
      data.anyPoint = true;
      continue;
    }
    for (int a = 0; a < 3; ++a) {
      if (point[a] < data.boundsMin[a])
        data.boundsMin[a] = point[a];
      else if (point[a] > data.boundsMax[a])
        data.boundsMax[a] = point[a];
    }
  }
}

LineSetData& stopAt(LineSetData& data, LineSetStop why, std::string_view text, std::size_t offset) {
  data.stop = why;
  data.stopOffset = offset;
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i)
    if (text[i] == '\n') ++line;
  data.stopLine = line;
  return data;
}

} // namespace

LineSetData parseLineSet(std::string_view text) {
  LineSetData data;
  Cursor in(text);

  // Whatever stands before the first "{" (a title, say) is skipped.
  while (!in.atEnd() && in.peek() != '{') in.take();
  if (in.atEnd()) return stopAt(data, LineSetStop::NoOpening, text, in.offset());
  in.take();

  in.skipBlanks();
  if (in.atEnd()) return stopAt(data, LineSetStop::EndInsideSet, text, in.offset());
  if (in.take() != '{') return data; // an empty set

  std::vector<float> points; // the line being read, reused for every line
  for (;;) {
    points.clear();
    for (;;) {
      in.skipBlanks();
      if (in.atEnd()) return stopAt(data, LineSetStop::EndInsideLine, text, in.offset());
      if (in.peek() == '}') break;
      const std::size_t pointStart = in.offset();
      float xyz[3];
      int tag = 0;
      if (!in.readFloat(xyz[0]) || !in.readFloat(xyz[1]) || !in.readFloat(xyz[2]) || !in.readInt(tag)) {
        in.skipBlanks();
        if (in.atEnd()) return stopAt(data, LineSetStop::EndInsideLine, text, in.offset());
        return stopAt(data, LineSetStop::BadNumber, text, in.offset() > pointStart ? in.offset() : pointStart);
      }
      points.insert(points.end(), xyz, xyz + 3);
    }
    in.take(); // the "}" that ends the line
    if (!points.empty()) {
      addToBounds(data, points);
      data.lines.emplace_back(points.begin(), points.end()); // exactly 3 × n floats
    }
    in.skipBlanks();
    if (in.atEnd()) return stopAt(data, LineSetStop::EndInsideSet, text, in.offset());
    if (in.take() != '{') return data; // normally the "}" that closes the set
  }
}

std::string describeStop(const LineSetData& data) {
  switch (data.stop) {
  case LineSetStop::Complete:
    return {};
  case LineSetStop::NoOpening:
    return "no \"{\" in the file";
  case LineSetStop::EndInsideSet:
    return "the file ends before the set is closed";
  case LineSetStop::EndInsideLine:
    return "the file ends inside a line";
  case LineSetStop::BadNumber:
    return "a number cannot be read on line " + std::to_string(data.stopLine);
  }
  return {};
}
