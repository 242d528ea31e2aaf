#pragma once
// The network file: a list of surface files with their opacities, two lines
// per entry (the path, then the opacity). No toolkit, no GL.
//
// Reading is incremental, because the loader adds each surface before it
// reads that entry's opacity: a failing surface ends the load without the
// rest of the file being looked at. Every line read is bounded, numbers are
// read independently of the process locale, and CRLF line ends read like LF.
#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace network {

// Longest path line an entry may hold (the loader's fixed path field).
constexpr std::size_t kMaxPathLength = 999;
// Characters of an opacity line looked at; a number must end within them.
constexpr std::size_t kMaxOpacityLineLength = 64;

struct Entry {
  std::string path;
  float opacity = 1.0f;
};

// The opacity as a standard stream writes a float (six significant digits,
// no trailing zeros), in the classic locale: 1, 0.7, 0.35.
std::string formatOpacity(float opacity);

// The whole file for `entries`: path line, opacity line, each ending in '\n';
// empty for no entries. False with `error` set, and `text` untouched, if a
// path holds a line end (it could not be read back as one entry).
bool formatNetwork(const std::vector<Entry>& entries, std::string& text, std::string& error);

// Parses an opacity line: optional blanks, then a decimal number (an optional
// '+' sign, digits, point, exponent) that lies within 0 … 1. Whatever follows
// the number is ignored ("0.5 x" is 0.5), as a stream reading a number would.
// False, with `opacity` untouched, if the line does not start with a number
// or the number lies outside 0 … 1 (or is not finite).
bool parseOpacity(const std::string& line, float& opacity);

class NetworkReader {
public:
  // Reads from `in`, which must outlive the reader.
  explicit NetworkReader(std::istream& in) : in_(in) {}

  // True once the stream is known to be at its end. Nothing has been read
  // from a fresh stream, so even an empty file is not at its end before the
  // first readPath (its one, empty, line is taken as a path).
  bool atEnd() const { return atEnd_; }

  // Reads the next line as a path, without its line end (a trailing CR is
  // dropped). False with `error` set if the line is longer than
  // kMaxPathLength characters; nothing past those characters is read.
  bool readPath(std::string& path, std::string& error);

  // Skips blank lines, reads one opacity line and parses it (parseOpacity),
  // then skips the white space after it, so atEnd() tells whether another
  // entry follows. Only the first kMaxOpacityLineLength characters of the
  // line are kept; the rest of a longer line is skipped unread. False with
  // `error` set if the line is missing, does not start with an opacity, or
  // its number runs past those characters.
  bool readOpacity(float& opacity, std::string& error);

private:
  // Reads one line (line end dropped) of at most `limit` characters into
  // `line`. False if the line is longer; then the rest of it stays unread.
  bool readLine(std::string& line, std::size_t limit);
  void skipWhiteSpace();
  void skipRestOfLine();

  std::istream& in_;
  bool atEnd_ = false;
  std::string pending_; // blanks already read from the start of the next line
};

} // namespace network
