// The VRML subset parser: one pass over the bytes with a pointer,
// no per-token strings, numbers read with std::from_chars (no locale).
#include "VrmlFormat.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>

namespace {

// Character classes for the token scanner: white space as the C locale's
// isspace sees it (blank, \t, \n, \v, \f, \r), and "]".
constexpr unsigned char kSpace = 1;
constexpr unsigned char kBracket = 2;
struct CharClassTable {
  unsigned char kind[256] = {};
  constexpr CharClassTable() {
    for (int c = '\t'; c <= '\r'; ++c) kind[c] = kSpace;
    kind[static_cast<unsigned char>(' ')] = kSpace;
    kind[static_cast<unsigned char>(']')] = kBracket;
  }
  constexpr unsigned char operator[](unsigned char c) const { return kind[c]; }
};
constexpr CharClassTable kCharClass;

// A token: a run of non-white-space characters, at most 255 of them.
struct Token {
  const char* begin = nullptr;
  const char* end = nullptr;
  const char* bracket = nullptr;  // its first "]", or null
  int64_t line = 0;               // line it starts on, 1-based
};

// Reads a number from the start of [b, e) as std::from_chars does (no locale),
// also accepting a leading "+" as the C library does. Characters after the
// number are ignored. False if the range does not start with a number.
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

class Parser {
public:
  Parser(const char* data, size_t size, VrmlSurface& out) : p_(data), end_(data + size), out_(out) {}

  void run() {
    if (readHeaderAndPoints() && readColours() && readIndices()) finish();
  }

private:
  // ---- refusals -------------------------------------------------------------

  // One of the established refusals: its own window and console texts.
  [[gnu::cold, gnu::noinline]] bool refuse(VrmlStatus status, const char* window, const char* console) {
    out_.status = status;
    out_.result = -1;
    if (window) out_.windowLine = window;
    out_.consoleLines.emplace_back(console);
    return false;
  }

  // A refusal for a damaged or hostile file: one text for window and console.
  [[gnu::cold, gnu::noinline]] bool refuse(VrmlStatus status, const std::string& text) {
    out_.status = status;
    out_.result = -1;
    out_.windowLine = text;
    out_.consoleLines.push_back(text);
    return false;
  }

  [[gnu::cold, gnu::noinline]] bool refuseTokenTooLong(const Token& t) {
    return refuse(VrmlStatus::tokenTooLong,
                  "Wrong file format! A token on line " + std::to_string(t.line) + " is longer than 255 characters.");
  }

  [[gnu::cold, gnu::noinline]] bool refuseEnd(VrmlStatus status) {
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

  [[gnu::cold, gnu::noinline]] bool refuseNotANumber(const Token& t, const char* list) {
    return refuse(VrmlStatus::notANumber, "Wrong file format! " + quoted(t.begin, t.end) + " on line " +
                                              std::to_string(t.line) + " is not a number (" + list + ").");
  }

  // ---- reading ---------------------------------------------------------------

  // Reads the rest of the current line (up to "\n"; a "\r" before it is
  // dropped). At the end of the file the line is empty. False (refused) if it
  // holds more than 255 characters.
  bool readLine(std::string_view& line) {
    const char* newline = static_cast<const char*>(std::memchr(p_, '\n', static_cast<size_t>(end_ - p_)));
    const char* stop = newline ? newline : end_;
    const char* last = stop;
    if (newline && last != p_ && last[-1] == '\r') --last;
    if (static_cast<size_t>(last - p_) > VrmlSurface::kMaxLine)
      return refuse(VrmlStatus::lineTooLong, "Wrong file format! Line " + std::to_string(line_) +
                                                 " is longer than 255 characters.");
    line = std::string_view(p_, static_cast<size_t>(last - p_));
    if (newline) {
      p_ = newline + 1;
      ++line_;
    } else {
      p_ = end_;
    }
    return true;
  }

  bool skipLines(int count, std::string_view& last) {
    for (int i = 0; i < count; ++i)
      if (!readLine(last)) return false;
    return true;
  }

  // Reads the next token. At the end of the file refuses with `atEnd`. The
  // hot path of the reader: one table look-up per character.
  bool nextToken(Token& t, VrmlStatus atEnd) {
    const unsigned char* q = reinterpret_cast<const unsigned char*>(p_);
    const unsigned char* end = reinterpret_cast<const unsigned char*>(end_);
    while (q != end && (kCharClass[*q] & kSpace)) {
      line_ += *q == '\n';
      ++q;
    }
    if (q == end) {
      p_ = end_;
      return refuseEnd(atEnd);
    }
    const unsigned char* begin = q;
    const unsigned char* limit = end - q > static_cast<ptrdiff_t>(VrmlSurface::kMaxLine) ? q + VrmlSurface::kMaxLine + 1 : end;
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
    t.line = line_;
    p_ = t.end;
    if (static_cast<size_t>(q - begin) > VrmlSurface::kMaxLine) return refuseTokenTooLong(t);
    return true;
  }

  // Upper bound of the tokens left: each needs a character and a separator.
  size_t tokensLeft() const { return static_cast<size_t>(end_ - p_) / 2 + 1; }

  // Steps 1 to 6: header, point list, vertices and bounds.
  bool readHeaderAndPoints() {
    // A file that is not VRML at all (a binary mesh, say) has no line end
    // early on: judge the header by the line's first 255 characters, so the
    // user is told the file is of the wrong format rather than that a line is long.
    const size_t headLength = std::min(static_cast<size_t>(end_ - p_), VrmlSurface::kMaxLine);
    const char* headEnd = static_cast<const char*>(std::memchr(p_, '\n', headLength));
    if (!contains(std::string_view(p_, headEnd ? static_cast<size_t>(headEnd - p_) : headLength),
                  "#VRML V2.0 utf8"))
      return refuse(VrmlStatus::missingHeader, "Wrong file format!(#VRML V2.0 utf8)",
                    "Wrong file format! (#VRML V2.0 utf8)");
    std::string_view line;
    if (!readLine(line)) return false;
    if (!skipLines(4, line)) return false;
    if (!contains(line, "point ["))
      return refuse(VrmlStatus::missingPoint, "Wrong file format!(point [)", "Wrong file format! (point [");

    std::vector<float>& positions = out_.positions;
    positions.reserve(tokensLeft());
    Token t;
    for (;;) {
      if (!nextToken(t, VrmlStatus::endInPointList)) return false;
      float value;
      if (!t.bracket) {
        if (!readFloat(t.begin, t.end, value)) return refuseNotANumber(t, "point list");
        positions.push_back(value);
        continue;
      }
      // The closing token may carry the last coordinate in front of its "]"
      // ("1.5]"); at most 10 characters of it are read. A token that starts
      // with "]" ("]", "],") carries none.
      size_t before = std::min(static_cast<size_t>(t.bracket - t.begin), VrmlSurface::kMaxClosingNumber);
      if (before > 0) {
        if (!readFloat(t.begin, t.begin + before, value)) return refuseNotANumber(t, "point list");
        positions.push_back(value);
      }
      break;
    }

    size_t count = positions.size();
    out_.consoleLines.push_back("# vertices " + std::to_string(count / 3));
    if (count % 3 != 0)
      return refuse(VrmlStatus::notDivisibleBy3, nullptr, "Number of vertices is not divisible by 3!");
    if (count / 3 > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
      return refuse(VrmlStatus::tooLarge, "Wrong file format! Too many vertices for one surface.");
    out_.vertexCount = static_cast<int32_t>(count / 3);

    // Bounds: the first vertex sets both corners; later a
    // coordinate lowers the minimum, or else raises the maximum.
    if (out_.vertexCount > 0) {
      for (int a = 0; a < 3; ++a) out_.boundsMin[a] = out_.boundsMax[a] = positions[a];
      for (size_t i = 3; i < count; i += 3) {
        for (int a = 0; a < 3; ++a) {
          float c = positions[i + a];
          if (c < out_.boundsMin[a])
            out_.boundsMin[a] = c;
          else if (c > out_.boundsMax[a])
            out_.boundsMax[a] = c;
        }
      }
    }

    // The rest of the "]" line, two more lines, then the colour list opener.
    if (!skipLines(4, line)) return false;
    if (!contains(line, "color [")) {
      out_.consoleLines.emplace_back(line);
      return refuse(VrmlStatus::missingColor, "Wrong file format!(color [)", "Wrong file format! (color [)");
    }
    return true;
  }

  // Closes a colour run as group `groupCount`.
  void addGroup(const float colour[3], int64_t triangles) {
    out_.triangleCounts.push_back(static_cast<int32_t>(triangles));
    out_.colours.insert(out_.colours.end(), colour, colour + 3);
    ++out_.groupCount;
  }

  // Steps 7 to 10: colour runs as groups, then the whole-surface group.
  bool readColours() {
    float current[3] = {-0.1f, -0.1f, -0.1f};
    float previous[3] = {-0.1f, -0.1f, -0.1f};
    int component = 0;  // 0, 1, 2: red, green, blue of the triple being read
    int64_t n = -1;
    int64_t total = 0;
    bool first = true;
    Token t;
    for (;;) {
      if (!nextToken(t, VrmlStatus::endInColorList)) return false;
      if (t.bracket) break;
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
                          "Too many colors! Line " + std::to_string(t.line) +
                              " starts color run 50; a surface holds at most 49 color runs.");
          addGroup(previous, n);
          n = 0;
        }
      }
      if (ignored.bracket) break;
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
                                  std::to_string(out_.triangleCounts[g]));

    // The rest of the "]" line, three more lines, then the index list opener.
    std::string_view line;
    if (!skipLines(5, line)) return false;
    if (!contains(line, "coordIndex ["))
      return refuse(VrmlStatus::missingCoordIndex, "Wrong file format!(coordIndex [)", "Wrong format! (coordIndex [)");
    return true;
  }

  // Reads one index token into `index`, checked against the vertex count.
  // The hottest loop of the reader, so the number is read while the token is
  // scanned (one pass); the rules are nextToken's, and the number is read as
  // readFloat does (a leading "+" accepted, anything after the digits ignored).
  bool readIndex(uint32_t& index) {
    const char* q = p_;
    while (q != end_ && (kCharClass[static_cast<unsigned char>(*q)] & kSpace)) {
      line_ += *q == '\n';
      ++q;
    }
    if (q == end_) {
      p_ = end_;
      return refuseEnd(VrmlStatus::endInIndexList);
    }
    const char* limit = end_ - q > static_cast<ptrdiff_t>(VrmlSurface::kMaxLine) ? q + VrmlSurface::kMaxLine + 1 : end_;
    const char* digits = q;
    if (limit - q >= 2 && *q == '+' && q[1] >= '0' && q[1] <= '9') ++digits;
    int64_t value = 0;
    auto [numberEnd, ec] = std::from_chars(digits, limit, value);
    const char* r = ec == std::errc::invalid_argument ? q : numberEnd;
    while (r != limit && !(kCharClass[static_cast<unsigned char>(*r)] & kSpace)) ++r;
    p_ = r;
    if (static_cast<size_t>(r - q) > VrmlSurface::kMaxLine) return refuseTokenTooLong(Token{q, r, nullptr, line_});
    if (ec == std::errc::invalid_argument) return refuseNotANumber(Token{q, r, nullptr, line_}, "coordIndex list");
    bool overflow = ec == std::errc::result_out_of_range;
    if (overflow || value < 0 || value >= out_.vertexCount)
      return refuseIndex(overflow ? std::string(q, numberEnd) : std::to_string(value), line_);
    index = static_cast<uint32_t>(value);
    return true;
  }

  [[gnu::cold, gnu::noinline]] bool refuseIndex(const std::string& shown, int64_t line) {
    return refuse(VrmlStatus::indexOutOfRange, "Wrong file format! Index " + shown + " on line " +
                                                   std::to_string(line) + " is out of range (the point list has " +
                                                   std::to_string(out_.vertexCount) + " vertices).");
  }

  bool skipToken() {
    Token t;
    return nextToken(t, VrmlStatus::endInIndexList);
  }

  // Steps 10 and 12: eight tokens per triangle, first faces to their colour
  // group, second faces to the whole-surface group.
  bool readIndices() {
    int coloured = out_.groupCount - 1;
    out_.triangles.resize(static_cast<size_t>(out_.groupCount));
    // Every triangle needs eight tokens, so the bytes left bound what can come.
    size_t possible = tokensLeft() / 8 + 1;
    std::vector<uint32_t>& whole = out_.triangles.back();
    whole.reserve(3 * std::min(possible, static_cast<size_t>(totalTriangles_)));
    for (int g = 0; g < coloured; ++g) {
      std::vector<uint32_t>& group = out_.triangles[static_cast<size_t>(g)];
      group.reserve(3 * std::min(possible, static_cast<size_t>(out_.triangleCounts[static_cast<size_t>(g)])));
      for (int32_t i = 0; i < out_.triangleCounts[static_cast<size_t>(g)]; ++i) {
        uint32_t face[6];
        if (!readIndex(face[0]) || !readIndex(face[1]) || !readIndex(face[2]) || !skipToken() ||
            !readIndex(face[3]) || !readIndex(face[4]) || !readIndex(face[5]) || !skipToken())
          return false;
        group.push_back(face[0]);
        group.push_back(face[1]);
        group.push_back(face[2]);
        whole.push_back(face[3]);
        whole.push_back(face[4]);
        whole.push_back(face[5]);
        ++triangleRead_;
      }
    }
    return true;
  }

  // Step 15 and success.
  void finish() {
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

  const char* p_;
  const char* end_;
  int64_t line_ = 1;
  int64_t totalTriangles_ = 0;
  int64_t triangleRead_ = 0;
  VrmlSurface& out_;
};

} // namespace

VrmlSurface parseVrml(const char* data, size_t size) {
  VrmlSurface surface;
  Parser(data ? data : "", data ? size : 0, surface).run();
  if (surface.result != 1) {
    // A refused surface carries messages only.
    surface.positions = {};
    surface.triangles = {};
  }
  return surface;
}
