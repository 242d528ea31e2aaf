// The VRML subset parser: one pass over the bytes with a pointer, no
// per-token strings, numbers read with std::from_chars (no locale) or, for
// the plain decimals exporters write, with an exact shortcut.
#include "VrmlFormat.h"
#include "VrmlParser.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>

namespace vrml_detail {

// ---- cursor ------------------------------------------------------------------

Cursor::Cursor(const char* data, size_t size) {
  static const char kEmpty = 0;
  if (!data) {
    data = &kEmpty;
    size = 0;
  }
  p = data;
  end = data + size;
  last = true;
  windowStart_ = data;
  size_ = size;
}

Cursor::Cursor(ByteSource& source, uint64_t offset, size_t capacity)
    : source_(&source), capacity_(std::max(capacity, 2 * kQuickWindow)), size_(source.size()) {
  buffer_.reset(new char[capacity_]);
  p = end = windowStart_ = buffer_.get();
  windowOffset_ = std::min(offset, size_);
  last = windowOffset_ >= size_;
}

void Cursor::refill() {
  if (last) return;
  char* buffer = buffer_.get();
  const size_t keep = static_cast<size_t>(end - p);
  const uint64_t keptFrom = offsetOf(p);
  std::memmove(buffer, p, keep);
  windowStart_ = buffer;
  windowOffset_ = keptFrom;
  p = buffer;
  end = buffer + keep;
  const uint64_t next = keptFrom + keep;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(capacity_ - keep, size_ - next));
  const int64_t got = source_->readAt(next, buffer + keep, want);
  if (got < 0 || static_cast<size_t>(got) < want) {
    // A read error, or the file became shorter: the bytes end here.
    readFailed_ = true;
    last = true;
    if (got > 0) end += got;
    return;
  }
  end += got;
  last = next + static_cast<uint64_t>(got) >= size_;
}

int64_t Cursor::lineOf(uint64_t offset) const {
  int64_t line = 1;
  if (!source_) {
    const char* data = windowStart_;
    const uint64_t n = std::min(offset, size_);
    for (uint64_t i = 0; i < n; ++i) line += data[i] == '\n';
    return line;
  }
  std::unique_ptr<char[]> chunk(new char[64 * 1024]);
  for (uint64_t at = 0; at < offset;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(64 * 1024, offset - at));
    const int64_t got = source_->readAt(at, chunk.get(), want);
    if (got <= 0) break;
    for (int64_t i = 0; i < got; ++i) line += chunk[static_cast<size_t>(i)] == '\n';
    at += static_cast<uint64_t>(got);
  }
  return line;
}

bool Cursor::find(char byte) {
  for (;;) {
    const void* hit = std::memchr(p, byte, static_cast<size_t>(end - p));
    if (hit) {
      p = static_cast<const char*>(hit);
      return true;
    }
    p = end;
    if (last) return false;
    refill();
  }
}

// ---- numbers -------------------------------------------------------------------

bool readFloat(const char* b, const char* e, float& value) {
  if (e - b >= 2 && *b == '+' && b[1] != '-' && b[1] != '+') ++b;
  auto [ptr, ec] = std::from_chars(b, e, value);
  if (ec == std::errc()) return true;
  if (ec != std::errc::result_out_of_range) return false;
  // Beyond single precision: overflow reads as infinity, underflow as zero,
  // as strtof gives them. A token holds at most 255 characters, so only the
  // exponent's sign can tell the two apart.
  const char* exponent = std::find_if(b, ptr, [](char c) { return c == 'e' || c == 'E'; });
  bool tiny = exponent != ptr && exponent + 1 != ptr && exponent[1] == '-';
  bool negative = *b == '-';
  float magnitude = tiny ? 0.0f : std::numeric_limits<float>::infinity();
  value = negative ? -magnitude : magnitude;
  return true;
}

IndexNumber readIndexNumber(const char* q, const char* limit, int64_t& value, const char*& numberEnd) {
  const char* digits = q;
  if (limit - q >= 2 && *q == '+' && q[1] >= '0' && q[1] <= '9') ++digits;
  auto [ptr, ec] = std::from_chars(digits, limit, value);
  numberEnd = ptr;
  if (ec == std::errc::invalid_argument) return IndexNumber::notANumber;
  if (ec == std::errc::result_out_of_range) return IndexNumber::overflow;
  return IndexNumber::ok;
}

// ---- parser ----------------------------------------------------------------------

namespace {

// Token text for a message: at most 40 characters, control bytes as "?".
std::string quoted(const char* b, const char* e) {
  std::string text = "\"";
  size_t n = static_cast<size_t>(e - b);
  for (size_t i = 0; i < n && i < 40; ++i) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    text += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
  }
  if (n > 40) text += "...";
  return text + "\"";
}

bool contains(std::string_view line, std::string_view what) { return line.find(what) != std::string_view::npos; }

// The longest colour entry pair (three numbers used, three ignored, with the
// white space between them) that is compared as bytes with the one before.
constexpr size_t kMaxSpan = 160;
static_assert(kMaxSpan + 1 <= kQuickWindow, "a span and its next character fit the look-ahead");

} // namespace

void Parser::run() {
  if (readHeader() && readPoints(0) && checkVertexCount() && readColourOpener() && readColours() &&
      readIndexOpener() && readIndices())
    finish();
}

// ---- refusals -------------------------------------------------------------------

bool Parser::refuse(VrmlStatus status, const char* window, const char* console) {
  out_.status = status;
  out_.result = -1;
  if (window) out_.windowLine = window;
  out_.consoleLines.emplace_back(console);
  return false;
}

bool Parser::refuse(VrmlStatus status, const std::string& text) {
  out_.status = status;
  out_.result = -1;
  out_.windowLine = text;
  out_.consoleLines.push_back(text);
  return false;
}

bool Parser::refuseTokenTooLong(uint64_t offset) {
  return refuse(VrmlStatus::tokenTooLong, "Wrong file format! A token on line " + std::to_string(c_.lineOf(offset)) +
                                              " is longer than 255 characters.");
}

bool Parser::refuseEnd(VrmlStatus status) {
  switch (status) {
  case VrmlStatus::endInPointList:
    return refuse(status, "Wrong file format! The file ends inside the point list (no closing ]).");
  case VrmlStatus::endInColorList:
    return refuse(status, "Wrong file format! The file ends inside the color list (no closing ]).");
  default:
    return refuse(status, "Wrong file format! The file ends inside the coordIndex list (triangle " +
                              std::to_string(triangleRead_ + 1) + " of " + std::to_string(totalTriangles_) +
                              " is incomplete).");
  }
}

bool Parser::refuseNotANumber(const Token& t, const char* list) {
  return refuse(VrmlStatus::notANumber, "Wrong file format! " + quoted(t.begin, t.end) + " on line " +
                                            std::to_string(c_.lineOf(t.offset)) + " is not a number (" + list +
                                            ").");
}

bool Parser::refuseIndex(const std::string& shown, uint64_t offset) {
  return refuse(VrmlStatus::indexOutOfRange, "Wrong file format! Index " + shown + " on line " +
                                                 std::to_string(c_.lineOf(offset)) +
                                                 " is out of range (the point list has " +
                                                 std::to_string(out_.vertexCount) + " vertices).");
}

// ---- lines and tokens --------------------------------------------------------------

// Reads the rest of the current line (up to "\n"; a "\r" before it is
// dropped). At the end of the file the line is empty. False (refused) if it
// holds more than 255 characters.
bool Parser::readLine(std::string_view& line) {
  c_.ensure(VrmlSurface::kMaxLine + 2);
  const size_t available = static_cast<size_t>(c_.end - c_.p);
  const size_t scan = std::min(available, VrmlSurface::kMaxLine + 2);
  const char* newline = static_cast<const char*>(std::memchr(c_.p, '\n', scan));
  // Without a line end in reach the line runs to the end of the file, or is
  // longer than 255 characters.
  const char* stop = newline ? newline : c_.p + scan;
  const char* lineEnd = stop;
  if (newline && lineEnd != c_.p && lineEnd[-1] == '\r') --lineEnd;
  if (static_cast<size_t>(lineEnd - c_.p) > VrmlSurface::kMaxLine || (!newline && !c_.last))
    return refuse(VrmlStatus::lineTooLong,
                  "Wrong file format! Line " + std::to_string(c_.lineOf(c_.offsetOf(c_.p))) +
                      " is longer than 255 characters.");
  line = std::string_view(c_.p, static_cast<size_t>(lineEnd - c_.p));
  if (newline) {
    c_.p = newline + 1;
  } else {
    c_.p = c_.end;
  }
  return true;
}

bool Parser::skipLines(int count, std::string_view& last) {
  for (int i = 0; i < count; ++i)
    if (!readLine(last)) return false;
  return true;
}

// Reads the next token. At the end of the file refuses with `atEnd`. The
// token stays valid until the cursor is asked for more bytes.
bool Parser::nextToken(Token& t, VrmlStatus atEnd) {
  if (!c_.skipSpace()) return refuseEnd(atEnd);
  c_.ensure(VrmlSurface::kMaxLine + 1);
  const unsigned char* q = reinterpret_cast<const unsigned char*>(c_.p);
  const unsigned char* end = reinterpret_cast<const unsigned char*>(c_.end);
  const unsigned char* begin = q;
  const unsigned char* limit =
      end - q > static_cast<ptrdiff_t>(VrmlSurface::kMaxLine) ? q + VrmlSurface::kMaxLine + 1 : end;
  const unsigned char* bracket = nullptr;
  for (; q != limit; ++q) {
    unsigned char kind = kCharClass[*q];
    if (kind == 0) continue;
    if (kind & kSpace) break;
    if (!bracket) bracket = q;  // kBracket
  }
  t.begin = reinterpret_cast<const char*>(begin);
  t.end = reinterpret_cast<const char*>(q);
  t.bracket = reinterpret_cast<const char*>(bracket);
  t.offset = c_.offsetOf(t.begin);
  c_.p = t.end;
  if (static_cast<size_t>(q - begin) > VrmlSurface::kMaxLine) return refuseTokenTooLong(t.offset);
  return true;
}

// ---- steps 1 to 7 ----------------------------------------------------------------

bool Parser::readHeader() {
  // A file that is not VRML at all (a binary mesh, say) has no line end
  // early on: judge the header by the line's first 255 characters, so the
  // user is told the file is of the wrong format rather than that a line is long.
  c_.ensure(VrmlSurface::kMaxLine);
  const size_t headLength = std::min(static_cast<size_t>(c_.end - c_.p), VrmlSurface::kMaxLine);
  const char* headEnd = static_cast<const char*>(std::memchr(c_.p, '\n', headLength));
  if (!contains(std::string_view(c_.p, headEnd ? static_cast<size_t>(headEnd - c_.p) : headLength),
                "#VRML V2.0 utf8"))
    return refuse(VrmlStatus::missingHeader, "Wrong file format!(#VRML V2.0 utf8)",
                  "Wrong file format! (#VRML V2.0 utf8)");
  std::string_view line;
  if (!readLine(line)) return false;
  if (!skipLines(4, line)) return false;
  if (!contains(line, "point ["))
    return refuse(VrmlStatus::missingPoint, "Wrong file format!(point [)", "Wrong file format! (point [");
  return true;
}

// Coordinates become records three at a time; the bounds follow the
// vertices as they come: the first sets both corners, later a coordinate
// lowers the minimum, or else raises the maximum.
inline void Parser::addCoordinate(float value) {
  pending_[axis_] = value;
  ++coordinates_;
  if (++axis_ != 3) return;
  axis_ = 0;
  // Beyond 32-bit vertex counts the file is refused (checkVertexCount): stop
  // storing, keep counting.
  if (coordinates_ / 3 > static_cast<int64_t>(std::numeric_limits<int32_t>::max())) return;
  std::vector<VertexRecord>& records = out_.records;
  records.emplace_back();
  std::memcpy(records.back().position, pending_, sizeof pending_);
  if (records.size() == 1) {
    for (int a = 0; a < 3; ++a) out_.boundsMin[a] = out_.boundsMax[a] = pending_[a];
    return;
  }
  for (int a = 0; a < 3; ++a) {
    float c = pending_[a];
    if (c < out_.boundsMin[a])
      out_.boundsMin[a] = c;
    else if (c > out_.boundsMax[a])
      out_.boundsMax[a] = c;
  }
}

// Coordinates the quick way while the window holds plenty: white space,
// then a plain decimal token without "]" (what exporters write), all within
// the window. Stops (consuming nothing of it) at any other token.
inline void Parser::readCoordinatesQuick() {
  for (;;) {
    c_.ensure(kQuickWindow);
    if (static_cast<size_t>(c_.end - c_.p) < kQuickWindow) return;
    // A token starting before `safe` ends, or is too long, inside the window.
    const char* safe = quickSafe(c_.end);
    const char* q = c_.p;
    for (;;) {
      const char* start = skipSpaceQuick(q, safe);
      if (start >= safe) break;
      float value;
      const char* numberEnd = readPlainDecimalQuick(start, value);
      const char* end = numberEnd ? tokenEndQuick<true>(numberEnd, start + VrmlSurface::kMaxLine + 1) : nullptr;
      if (!end) {
        // Another kind of token (the closing one, say): the general way.
        c_.p = start;
        return;
      }
      addCoordinate(value);
      q = end;
    }
    if (q == c_.p) return;  // nothing but white space in reach: the general way
    c_.p = q;
  }
}

bool Parser::readPoints(size_t reserve) {
  if (reserve) out_.records.reserve(reserve);
  Token t;
  for (;;) {
    readCoordinatesQuick();
    if (!nextToken(t, VrmlStatus::endInPointList)) return false;
    float value;
    if (!t.bracket) {
      if (!readFloat(t.begin, t.end, value)) return refuseNotANumber(t, "point list");
      addCoordinate(value);
      continue;
    }
    // The closing token may carry the last coordinate in front of its "]"
    // ("1.5]"); at most 10 characters of it are read. A token that starts
    // with "]" ("]", "],") carries none.
    size_t before = std::min(static_cast<size_t>(t.bracket - t.begin), VrmlSurface::kMaxClosingNumber);
    if (before > 0) {
      if (!readFloat(t.begin, t.begin + before, value)) return refuseNotANumber(t, "point list");
      addCoordinate(value);
    }
    return true;
  }
}

bool Parser::checkVertexCount() {
  const int64_t count = coordinates_;
  out_.consoleLines.push_back("# vertices " + std::to_string(count / 3));
  if (count % 3 != 0)
    return refuse(VrmlStatus::notDivisibleBy3, nullptr, "Number of vertices is not divisible by 3!");
  if (count / 3 > static_cast<int64_t>(std::numeric_limits<int32_t>::max()))
    return refuse(VrmlStatus::tooLarge, "Wrong file format! Too many vertices for one surface.");
  out_.vertexCount = static_cast<int32_t>(count / 3);
  indexLimit_ = out_.vertexCount;
  return true;
}

bool Parser::readColourOpener() {
  // The rest of the "]" line, two more lines, then the colour list opener.
  std::string_view line;
  if (!skipLines(4, line)) return false;
  if (!contains(line, "color [")) {
    out_.consoleLines.emplace_back(line);
    return refuse(VrmlStatus::missingColor, "Wrong file format!(color [)", "Wrong file format! (color [)");
  }
  return true;
}

// ---- steps 8 to 11 ----------------------------------------------------------------

// Closes a colour run as group `groupCount`.
void Parser::addGroup(const float colour[3], int64_t triangles) {
  out_.triangleCounts.push_back(static_cast<int32_t>(triangles));
  out_.colours.insert(out_.colours.end(), colour, colour + 3);
  ++out_.groupCount;
}

// Colour runs as groups, then the whole-surface group. Most entries repeat
// the one before byte for byte (two entries per triangle, long runs of one
// colour): such an entry pair cannot start a run, so it is only compared, not
// parsed again. A NaN never equals itself, so after one the pairs are parsed.
bool Parser::readColours() {
  float current[3] = {-0.1f, -0.1f, -0.1f};
  float previous[3] = {-0.1f, -0.1f, -0.1f};
  int component = 0;  // 0, 1, 2: red, green, blue of the triple being read
  int64_t n = -1;
  int64_t total = 0;
  bool first = true;
  // The last entry pair read in full: its bytes from the first number to the
  // end of the third ignored token.
  char span[kMaxSpan];
  size_t spanLength = 0;  // 0: none to compare with
  uint64_t spanStart = 0;
  Token t;
  for (;;) {
    if (component == 0 && spanLength != 0) {
      if (!c_.skipSpace()) return refuseEnd(VrmlStatus::endInColorList);
      c_.ensure(spanLength + 1);
      const char* q = c_.p;
      if (static_cast<size_t>(c_.end - q) > spanLength && std::memcmp(q, span, spanLength) == 0 &&
          isSpace(q[spanLength])) {
        // The same three numbers as the entry before: no new run.
        c_.p = q + spanLength;
        ++n;
        if (++total > std::numeric_limits<int32_t>::max())
          return refuse(VrmlStatus::tooLarge, "Wrong file format! Too many triangles for one surface.");
        continue;
      }
    }
    if (!nextToken(t, VrmlStatus::endInColorList)) return false;
    if (t.bracket) break;
    if (component == 0) spanStart = t.offset;
    float value;
    if (!readFloat(t.begin, t.end, value)) return refuseNotANumber(t, "color list");
    previous[component] = current[component];
    current[component] = value;
    if (++component < 3) continue;
    component = 0;
    ++n;
    if (++total > std::numeric_limits<int32_t>::max())
      return refuse(VrmlStatus::tooLarge, "Wrong file format! Too many triangles for one surface.");
    // The second colour of the pair is ignored.
    Token ignored;
    for (int i = 0; i < 3; ++i)
      if (!nextToken(ignored, VrmlStatus::endInColorList)) return false;
    bool differs = current[0] != previous[0] || current[1] != previous[1] || current[2] != previous[2];
    if (differs) {
      if (first) {
        first = false;
      } else {
        // Closing the 49th run means this triangle starts a 50th.
        if (out_.groupCount + 1 >= VrmlSurface::kMaxColorRuns)
          return refuse(VrmlStatus::tooManyColorRuns,
                        "Too many colors! Line " + std::to_string(c_.lineOf(t.offset)) +
                            " starts color run 50; a surface holds at most 49 color runs.");
        addGroup(previous, n);
        n = 0;
      }
    }
    if (ignored.bracket) break;
    // Keep this pair's bytes to compare the next one with, if they are still
    // in the window, not too long, and their numbers can equal themselves.
    spanLength = 0;
    const uint64_t spanEnd = c_.offsetOf(c_.p);
    const bool comparable = current[0] == current[0] && current[1] == current[1] && current[2] == current[2];
    if (comparable && spanEnd - spanStart <= kMaxSpan) {
      if (const char* from = c_.pointerTo(spanStart)) {
        spanLength = static_cast<size_t>(spanEnd - spanStart);
        std::memcpy(span, from, spanLength);
      }
    }
  }
  addGroup(current, n + 1);
  totalTriangles_ = total;
  const float* whole = VrmlSurface::kWholeSurfaceColour;
  out_.triangleCounts.push_back(static_cast<int32_t>(total));
  out_.colours.insert(out_.colours.end(), whole, whole + 3);
  ++out_.groupCount;

  out_.consoleLines.push_back("# materials: " + std::to_string(out_.groupCount));
  for (int g = 0; g < out_.groupCount; ++g)
    out_.consoleLines.push_back("Material " + std::to_string(g) + ": # triangles: " +
                                std::to_string(out_.triangleCounts[static_cast<size_t>(g)]));
  return true;
}

bool Parser::readIndexOpener() {
  // The rest of the "]" line, three more lines, then the index list opener.
  std::string_view line;
  if (!skipLines(5, line)) return false;
  if (!contains(line, "coordIndex ["))
    return refuse(VrmlStatus::missingCoordIndex, "Wrong file format!(coordIndex [)", "Wrong format! (coordIndex [)");
  return true;
}

// ---- step 12 ------------------------------------------------------------------------

// Reads one index token into `index`, checked against the limit. The hottest
// loop of the reader: an index of up to 9 digits is read while its token is
// scanned; anything else (a sign, more digits, a refusal) goes the general
// way, which gives the messages.
inline bool Parser::readIndex(uint32_t& index) {
  if (!c_.skipSpace()) return refuseEnd(VrmlStatus::endInIndexList);
  c_.ensure(VrmlSurface::kMaxLine + 1);
  const char* q = c_.p;
  const char* limit = c_.end - q > static_cast<ptrdiff_t>(VrmlSurface::kMaxLine) ? q + VrmlSurface::kMaxLine + 1
                                                                                  : c_.end;
  uint32_t value = 0;
  if (const char* r = readSmallIndex(q, limit, value)) {
    while (r != limit && !isSpace(*r)) ++r;
    if (r != limit && static_cast<int64_t>(value) < indexLimit_) {
      c_.p = r;
      if (value > maxIndex_) maxIndex_ = value;
      index = value;
      return true;
    }
  }
  return readIndexSlow(index);
}

bool Parser::readIndexSlow(uint32_t& index) {
  const char* q = c_.p;
  const char* limit = c_.end - q > static_cast<ptrdiff_t>(VrmlSurface::kMaxLine) ? q + VrmlSurface::kMaxLine + 1
                                                                                  : c_.end;
  int64_t value = 0;
  const char* numberEnd = q;
  IndexNumber number = readIndexNumber(q, limit, value, numberEnd);
  const char* r = number == IndexNumber::notANumber ? q : numberEnd;
  while (r != limit && !isSpace(*r)) ++r;
  c_.p = r;
  const uint64_t at = c_.offsetOf(q);
  if (static_cast<size_t>(r - q) > VrmlSurface::kMaxLine) return refuseTokenTooLong(at);
  if (number == IndexNumber::notANumber) return refuseNotANumber(Token{q, r, nullptr, at}, "coordIndex list");
  bool overflow = number == IndexNumber::overflow;
  if (overflow || value < 0 || value >= indexLimit_)
    return refuseIndex(overflow ? std::string(q, numberEnd) : std::to_string(value), at);
  index = static_cast<uint32_t>(value);
  if (index > maxIndex_) maxIndex_ = index;
  return true;
}

inline bool Parser::skipToken() {
  if (!c_.skipSpace()) return refuseEnd(VrmlStatus::endInIndexList);
  c_.ensure(VrmlSurface::kMaxLine + 1);
  const char* q = c_.p;
  const char* limit = c_.end - q > static_cast<ptrdiff_t>(VrmlSurface::kMaxLine) ? q + VrmlSurface::kMaxLine + 1
                                                                                  : c_.end;
  const char* r = q;
  while (r != limit && !isSpace(*r)) ++r;
  c_.p = r;
  if (static_cast<size_t>(r - q) > VrmlSurface::kMaxLine) return refuseTokenTooLong(c_.offsetOf(q));
  return true;
}

// Eight tokens: a, b, c, the face end, d, e, f, the face end.
inline bool Parser::readTriangle(uint32_t face[6]) {
  return readIndex(face[0]) && readIndex(face[1]) && readIndex(face[2]) && skipToken() && readIndex(face[3]) &&
         readIndex(face[4]) && readIndex(face[5]) && skipToken();
}

// The same, token by token, stopping at the token `stopAt` where a second
// thread takes over. If the list passes that offset between two tokens (it
// is no token start as seen from here), the split is given up: `stopAt`
// becomes kNone and the triangle is read on.
bool Parser::readTriangleNear(uint32_t face[6], IndexSplit& split, uint64_t& stopAt, bool& stopped) {
  stopped = false;
  for (int token = 0; token < 8; ++token) {
    if (!c_.skipSpace()) return refuseEnd(VrmlStatus::endInIndexList);
    const uint64_t at = c_.offsetOf(c_.p);
    if (at == stopAt) {
      stopped = true;
      stop_.stopped = true;
      stop_.triangle = triangleRead_;
      stop_.token = token;
      std::memcpy(stop_.face, face, sizeof stop_.face);
      return true;
    }
    if (at > stopAt) {
      split.state.store(-1, std::memory_order_release);
      stopAt = IndexSplit::kNone;
    }
    const bool ignored = token == 3 || token == 7;
    if (ignored ? !skipToken() : !readIndex(face[token < 3 ? token : token - 1])) return false;
  }
  return true;
}

// One triangle the quick way: its 8 tokens inside the window and before
// `stopAt`, each index 1 to 7 digits below the limit. False with nothing
// consumed for anything else (the general way then reads it, with its
// messages).
inline bool Parser::readTriangleQuick(uint32_t face[6], uint64_t stopAt) {
  c_.ensure(kQuickWindow);
  if (static_cast<size_t>(c_.end - c_.p) < kQuickWindow) return false;
  const char* safe = quickSafe(c_.end);
  const uint64_t endOffset = c_.offsetOf(c_.end);
  if (stopAt < endOffset && endOffset - stopAt > static_cast<uint64_t>(c_.end - safe))
    safe = c_.end - (endOffset - stopAt);
  const char* q = c_.p;
  const int64_t indexLimit = indexLimit_;
  uint32_t largest = maxIndex_;
  // Each step: white space, then a token; false (nothing consumed) if it is
  // not of the quick kind.
  auto index = [&](uint32_t& value) __attribute__((always_inline)) {
    q = skipSpaceQuick(q, safe);
    if (q >= safe) return false;
    const char* limit = q + VrmlSurface::kMaxLine + 1;
    const int digits = leadingDigits(q, value);
    if (digits == 0 || digits == 8 || static_cast<int64_t>(value) >= indexLimit) return false;
    largest = value > largest ? value : largest;
    q = tokenEndQuick<false>(q + digits, limit);
    return q != nullptr;
  };
  auto ignored = [&]() __attribute__((always_inline)) {
    q = skipSpaceQuick(q, safe);
    if (q >= safe) return false;
    q = tokenEndQuick<false>(q, q + VrmlSurface::kMaxLine + 1);
    return q != nullptr;
  };
  if (!(index(face[0]) && index(face[1]) && index(face[2]) && ignored() && index(face[3]) && index(face[4]) &&
        index(face[5]) && ignored()))
    return false;
  c_.p = q;
  maxIndex_ = largest;
  return true;
}

bool Parser::readIndices(IndexSplit* split, int checkEvery, uint64_t margin) {
  const int coloured = out_.groupCount - 1;
  out_.forward.resize(static_cast<size_t>(out_.groupCount));
  // Every triangle needs eight tokens of at least two bytes each, so the
  // bytes left bound what can come. When the counts fit, the lists get their
  // final capacity at once (and are filled in order, without being cleared
  // first); otherwise the file is too short for them and will be refused, and
  // the lists only grow with what is there.
  const uint64_t left = c_.size() - std::min(c_.size(), c_.offsetOf(c_.p));
  const uint64_t possible = left / 16 + 1;
  exactLists_ = static_cast<uint64_t>(totalTriangles_) <= possible;
  std::vector<uint32_t>& whole = out_.forward.back();
  whole.reserve(3 * static_cast<size_t>(std::min<uint64_t>(possible, static_cast<uint64_t>(totalTriangles_))));
  if (exactLists_)
    for (int g = 0; g < coloured; ++g) {
      const size_t count = static_cast<size_t>(out_.triangleCounts[static_cast<size_t>(g)]);
      out_.forward[static_cast<size_t>(g)].reserve(3 * count);
    }
  checkEvery = std::max(checkEvery, 1);
  int untilPoll = checkEvery;
  uint64_t stopAt = IndexSplit::kNone;  // an accepted proposal
  for (int g = 0; g < coloured; ++g) {
    std::vector<uint32_t>& group = out_.forward[static_cast<size_t>(g)];
    const int32_t count = out_.triangleCounts[static_cast<size_t>(g)];
    for (int32_t i = 0; i < count; ++i) {
      uint32_t face[6] = {};
      if (split && --untilPoll == 0) {
        untilPoll = checkEvery;
        const uint64_t at = c_.offsetOf(c_.p);
        split->reached.store(at, std::memory_order_relaxed);
        const uint64_t proposal = split->proposal.load(std::memory_order_acquire);
        if (proposal != IndexSplit::kNone && split->state.load(std::memory_order_relaxed) == 0) {
          const bool accept = at + margin <= proposal;
          split->state.store(accept ? 1 : -1, std::memory_order_release);
          if (accept) stopAt = proposal;
        }
      }
      if (!readTriangleQuick(face, stopAt)) {
        if (stopAt != IndexSplit::kNone) {
          bool stopped = false;
          if (!readTriangleNear(face, *split, stopAt, stopped)) return false;
          if (stopped) return true;
        } else if (!readTriangle(face)) {
          return false;
        }
      }
      appendTriangle(group, face);
      appendTriangle(whole, face + 3);
      ++triangleRead_;
    }
  }
  // A proposal still open (or accepted but not reached) is over.
  if (split) split->state.store(-1, std::memory_order_release);
  return true;
}

// ---- step 15 -------------------------------------------------------------------------

void Parser::finish() {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << "min: " << out_.boundsMin[0] << " " << out_.boundsMin[1] << " " << out_.boundsMin[2];
  out_.consoleLines.push_back(text.str());
  text.str("");
  text << "max: " << out_.boundsMax[0] << " " << out_.boundsMax[1] << " " << out_.boundsMax[2];
  out_.consoleLines.push_back(text.str());
  out_.status = VrmlStatus::ok;
  out_.result = 1;
}

} // namespace vrml_detail

VrmlSurface parseVrml(const char* data, size_t size) {
  VrmlMesh mesh;
  vrml_detail::Cursor cursor(data, data ? size : 0);
  vrml_detail::Parser(cursor, mesh).run();

  VrmlSurface surface;
  surface.status = mesh.status;
  surface.result = mesh.result;
  surface.consoleLines = std::move(mesh.consoleLines);
  surface.windowLine = std::move(mesh.windowLine);
  if (mesh.result != 1) return surface;  // a refused surface carries messages only
  surface.vertexCount = mesh.vertexCount;
  surface.positions.reserve(3 * mesh.records.size());
  for (const VertexRecord& r : mesh.records)
    surface.positions.insert(surface.positions.end(), r.position, r.position + 3);
  for (int a = 0; a < 3; ++a) {
    surface.boundsMin[a] = mesh.boundsMin[a];
    surface.boundsMax[a] = mesh.boundsMax[a];
  }
  surface.groupCount = mesh.groupCount;
  surface.triangleCounts = std::move(mesh.triangleCounts);
  surface.colours = std::move(mesh.colours);
  surface.triangles = std::move(mesh.forward);
  return surface;
}
