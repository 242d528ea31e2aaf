#pragma once
// Inside the VRML subset reader (VrmlFormat.cpp, VrmlLoad.cpp): the byte
// cursor and the parser's steps. Not for use outside format/.
#include "ByteSource.h"
#include "VertexRecord.h"
#include "VrmlFormat.h"

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vrml_detail {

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
inline constexpr CharClassTable kCharClass{};

inline bool isSpace(char c) { return kCharClass[static_cast<unsigned char>(c)] & kSpace; }

// The most any step looks ahead of the cursor (a token of 255 characters and
// the character after it, a line and its "\r\n", a repeated colour entry are
// all shorter): the quick loops run while this much is in the window.
constexpr size_t kQuickWindow = 1024;

// A window [p, end) on the bytes being parsed. Over bytes in memory it is the
// whole range at once; over a ByteSource it is a buffer that `ensure` refills
// from the source, keeping the bytes from p on (so pointers before p, and
// pointers kept across an `ensure`, are no longer valid afterwards).
class Cursor {
public:
  Cursor(const char* data, size_t size);
  // Reads `source` from `offset` on through a buffer of `capacity` bytes
  // (at least 2 * kQuickWindow).
  Cursor(ByteSource& source, uint64_t offset, size_t capacity);

  const char* p = nullptr;
  const char* end = nullptr;
  bool last = true;  // end is the end of the bytes

  // Makes at least n (<= kQuickWindow) bytes available from p, or all that are left.
  void ensure(size_t n) {
    if (static_cast<size_t>(end - p) < n && !last) refill();
  }
  // Skips white space. False at the end of the bytes (p == end, last).
  bool skipSpace() {
    for (;;) {
      const char* q = p;
      const char* e = end;
      while (q != e && isSpace(*q)) ++q;
      p = q;
      if (q != e) return true;
      if (last) return false;
      refill();
    }
  }
  // Moves p to the first `byte` at or after p (refilling as needed). False
  // if there is none: p is then at the end.
  bool find(char byte);

  // Offset of q (a pointer into the window) from the start of the bytes.
  uint64_t offsetOf(const char* q) const { return windowOffset_ + static_cast<uint64_t>(q - windowStart_); }
  // The byte at `offset` if it is still in the window (at or before p), else null.
  const char* pointerTo(uint64_t offset) const {
    return offset >= windowOffset_ && offset <= offsetOf(p) ? windowStart_ + (offset - windowOffset_) : nullptr;
  }
  uint64_t size() const { return size_; }
  // The line (1-based) that the byte at `offset` is on: the line ends before
  // it are counted again from the start, which only a message needs.
  int64_t lineOf(uint64_t offset) const;
  // True if the source failed to read, or delivered fewer bytes than its size:
  // the window then ends where the reading stopped.
  bool readFailed() const { return readFailed_; }

  void refill();

private:
  ByteSource* source_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
  const char* windowStart_ = nullptr;  // what offset windowOffset_ is at
  uint64_t windowOffset_ = 0;
  uint64_t size_ = 0;
  bool readFailed_ = false;
};

// A token: a run of non-white-space characters, at most 255 of them.
struct Token {
  const char* begin = nullptr;
  const char* end = nullptr;
  const char* bracket = nullptr;  // its first "]", or null
  uint64_t offset = 0;            // where it starts in the file
};

// Reads a number from the start of [b, e) as std::from_chars does (no
// locale), also accepting a leading "+" as the C library does. Characters
// after the number are ignored. Overflow reads as infinity, underflow as
// zero. False if the range does not start with a number.
bool readFloat(const char* b, const char* e, float& value);

// An index token's number, read as the C library's strtoll reads its leading
// part, minus the white space: an optional "+" (before a digit) or "-", then
// digits. [q, limit) holds the token and maybe more.
enum class IndexNumber { ok, notANumber, overflow };
IndexNumber readIndexNumber(const char* q, const char* limit, int64_t& value, const char*& numberEnd);

// ---- quick scanning -------------------------------------------------------------
//
// The quick loops below only run while the window holds kQuickWindow bytes,
// and only start a token before `safe` (quickSafe): a token that starts
// there ends, or is too long, inside the window, and the word-at-a-time
// reads of its digits stay inside it too.
constexpr size_t kQuickReach = VrmlSurface::kMaxLine + 1 + 16;
inline const char* quickSafe(const char* end) { return end - kQuickReach; }

// Skips white space from q; returns the first other byte, or `safe` (the
// caller then stops).
[[gnu::always_inline]] inline const char* skipSpaceQuick(const char* q, const char* safe) {
  if (*q == ' ' && !isSpace(q[1])) return q + 1;  // the common single blank
  while (q < safe && isSpace(*q)) ++q;
  return q;
}

// The end of the token that q is in (its first white space), if it comes
// before `limit`; else null (the token is too long, or holds a "]" when
// `stopAtBracket`).
template <bool stopAtBracket>
[[gnu::always_inline]] inline const char* tokenEndQuick(const char* q, const char* limit) {
  for (; q != limit; ++q) {
    const unsigned char kind = kCharClass[static_cast<unsigned char>(*q)];
    if (kind == 0) continue;
    if (kind & kSpace) return q;
    if (stopAtBracket) return nullptr;
  }
  return nullptr;
}

// The decimal digits at the start of the 8 bytes at p (which must all be
// readable): returns how many there are (0 to 8) and, if 1 to 8, their value.
// Eight bytes are looked at together (little-endian words): a byte is a digit
// if it minus '0' is below 10; borrows and carries only run towards later
// bytes, which are past the first non-digit and do not count.
[[gnu::always_inline]] inline int leadingDigits(const char* p, uint32_t& value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint64_t x;
  std::memcpy(&x, p, 8);
  x -= 0x3030303030303030ull;
  const uint64_t notDigit = ((x + 0x7676767676767676ull) | x) & 0x8080808080808080ull;
  const int n = notDigit ? __builtin_ctzll(notDigit) >> 3 : 8;
  if (n == 0) return 0;
  // The n digit values to the top bytes, zeros below: an 8-digit number with
  // leading zeros, first digit in the lowest byte; then pairs, fours, eights.
  x <<= 8 * (8 - n);
  x = x * 10 + (x >> 8);
  x = (((x & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
       (((x >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
      32;
  value = static_cast<uint32_t>(x);
  return n;
#else
  uint32_t v = 0;
  int n = 0;
  while (n < 8 && static_cast<unsigned char>(p[n] - '0') < 10) v = v * 10 + static_cast<uint32_t>(p[n++] - '0');
  value = v;
  return n;
#endif
}

// The plain decimals exporters write ("-2.699972", "0.8", "17": an optional
// "-", at most 7 digits with an optional "." among or after them, no
// exponent), read exactly as readFloat reads them: the digits form an integer
// m < 2^24 and there are k <= 7 after the point, so m and 10^k are exact
// floats and their quotient, one IEEE division, is the correctly rounded
// value, which is what from_chars gives. Returns where the number ends, with
// its value; null for anything else. At least 24 bytes from q must be
// readable (a word at a time).
[[gnu::always_inline]] inline const char* readPlainDecimalQuick(const char* q, float& value) {
  static constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
  static constexpr uint32_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  const bool negative = *q == '-';
  q += negative;
  uint32_t whole = 0;
  const int wholeDigits = leadingDigits(q, whole);
  if (wholeDigits == 8) return nullptr;
  q += wholeDigits;
  uint32_t fraction = 0;
  int fractionDigits = 0;
  if (*q == '.') {
    ++q;
    fractionDigits = leadingDigits(q, fraction);
    if (fractionDigits == 8) return nullptr;
    q += fractionDigits;
  }
  const int digits = wholeDigits + fractionDigits;
  if (digits == 0 || digits > 7 || *q == 'e' || *q == 'E') return nullptr;
  const float v = static_cast<float>(whole * kScale[fractionDigits] + fraction) / kPowersOfTen[fractionDigits];
  value = negative ? -v : v;
  return q;
}

// The common index token: 1 to 9 digits (no sign), then anything but a digit.
// Returns where the digits end, with their value, or null for any other
// token (read it the general way).
inline const char* readSmallIndex(const char* q, const char* limit, uint32_t& value) {
  const char* digitsEnd = limit - q > 9 ? q + 9 : limit;
  uint32_t v = 0;
  const char* r = q;
  unsigned digit;
  while (r != digitsEnd && (digit = static_cast<unsigned char>(*r) - static_cast<unsigned>('0')) < 10) {
    v = v * 10 + digit;
    ++r;
  }
  if (r == q) return nullptr;
  if (r != limit && static_cast<unsigned char>(*r) - static_cast<unsigned>('0') < 10) return nullptr;
  value = v;
  return r;
}

// Appends one triangle's three indices to a list.
[[gnu::always_inline]] inline void appendTriangle(std::vector<uint32_t>& list, const uint32_t* corners) {
  list.push_back(corners[0]);
  list.push_back(corners[1]);
  list.push_back(corners[2]);
}

// The reader's steps on one cursor, each as the sequential reader runs them,
// filling a VrmlMesh (records, groups, forward lists, console lines). A step
// returns false when the file is refused (status, console and window lines
// are then set). The whole reader runs them in order (run); the two-thread
// load runs some on a second cursor at once (VrmlLoad.cpp).
class Parser {
public:
  Parser(Cursor& cursor, VrmlMesh& out) : c_(cursor), out_(out) {}

  // The whole parse, in order, on one thread: everything but the normals
  // and the reverse orders.
  void run();

  // Steps 1 to 3: header and lines 2 to 5 ("point ["); the cursor is left at
  // the start of line 6.
  bool readHeader();
  // Step 4: the point list into records (room for `reserve` of them made
  // first), up to and including its closing token; the cursor is left after
  // that token. Counts the coordinates and computes the bounds.
  bool readPoints(size_t reserve);
  // Step 5: "# vertices" and the checks of the coordinate count.
  bool checkVertexCount();
  // Step 7: the rest of the "]" line, two lines, and "color [".
  bool readColourOpener();
  // Steps 8 to 10: colour runs, groups and their console lines.
  bool readColours();
  // Step 11: the rest of the "]" line, three lines, and "coordIndex [".
  bool readIndexOpener();
  // Step 12 without the normals: the index list into the forward lists.
  // `split`, if given, lets a second thread take the list's tail
  // (VrmlLoad.cpp): it is looked at every `checkEvery` triangles, and a
  // proposal is accepted if it lies at least `margin` bytes ahead.
  class IndexSplit;
  bool readIndices(IndexSplit* split = nullptr, int checkEvery = 512, uint64_t margin = 64u << 10);
  // Step 15 (console lines only) and success.
  void finish();

  // Indices are checked against this limit as they are read (vertexCount
  // when it is known). With the limit raised, the largest index read is kept
  // in maxIndex, to be checked once the vertex count is known.
  void deferIndexCheck() { indexLimit_ = static_cast<int64_t>(INT32_MAX) + 1; }
  uint32_t maxIndex() const { return maxIndex_; }
  int64_t coordinateCount() const { return coordinates_; }
  int64_t totalTriangles() const { return totalTriangles_; }

  // Where readIndices stopped when a split took the tail: triangle
  // `triangle`, of which the first `token` of its 8 tokens were read (their
  // index values in `face`).
  struct Stop {
    bool stopped = false;
    int64_t triangle = 0;
    int token = 0;
    uint32_t face[6] = {};
  };
  const Stop& stop() const { return stop_; }
  // True once readIndices has found that the counts fit the bytes left (and
  // given every list its final capacity).
  bool exactLists() const { return exactLists_; }

private:
  [[gnu::cold, gnu::noinline]] bool refuse(VrmlStatus status, const char* window, const char* console);
  [[gnu::cold, gnu::noinline]] bool refuse(VrmlStatus status, const std::string& text);
  [[gnu::cold, gnu::noinline]] bool refuseTokenTooLong(uint64_t offset);
  [[gnu::cold, gnu::noinline]] bool refuseEnd(VrmlStatus status);
  [[gnu::cold, gnu::noinline]] bool refuseNotANumber(const Token& t, const char* list);
  [[gnu::cold, gnu::noinline]] bool refuseIndex(const std::string& shown, uint64_t offset);

  bool readLine(std::string_view& line);
  bool skipLines(int count, std::string_view& last);
  bool nextToken(Token& t, VrmlStatus atEnd);
  bool readIndex(uint32_t& index);
  [[gnu::noinline]] bool readIndexSlow(uint32_t& index);
  bool skipToken();
  bool readTriangle(uint32_t face[6]);
  bool readTriangleQuick(uint32_t face[6], uint64_t stopAt);
  bool readTriangleNear(uint32_t face[6], IndexSplit& split, uint64_t& stopAt, bool& stopped);
  void readCoordinatesQuick();
  void addCoordinate(float value);
  void addGroup(const float colour[3], int64_t triangles);

  Cursor& c_;
  VrmlMesh& out_;
  int64_t coordinates_ = 0;
  int axis_ = 0;  // of the next coordinate
  float pending_[3] = {};
  int64_t totalTriangles_ = 0;
  int64_t triangleRead_ = 0;
  int64_t indexLimit_ = 0;
  uint32_t maxIndex_ = 0;
  bool exactLists_ = false;
  Stop stop_;
};

// How the index list is shared between two threads. The first thread reads
// the list from its start; the second proposes a token start further on from
// which it reads the rest on its own. The first thread accepts the proposal
// if it is still well before it, reads up to that token and stops there; it
// refuses it otherwise. Only the first thread decides; the second gives up
// when it sees a refusal.
class Parser::IndexSplit {
public:
  static constexpr uint64_t kNone = UINT64_MAX;
  std::atomic<uint64_t> reached{0};       // offset the first thread has read to
  std::atomic<uint64_t> proposal{kNone};  // where the second thread would start
  std::atomic<int> state{0};              // 0 open, 1 accepted, -1 refused or over
};

} // namespace vrml_detail
