#include "Manifest.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace convert {

namespace {

// Lower case, runs of blanks, "_" and "-" as one blank, trimmed: "Scala_tympani_new"
// and "scala  tympani new" compare equal.
std::string normalised(const std::string& name) {
  std::string out;
  bool gap = false;
  for (char c : name) {
    const bool separator = c == ' ' || c == '\t' || c == '_' || c == '-';
    if (separator) {
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// One line split into words: blanks separate, double quotes group (no
// escapes), "#" outside quotes starts a comment.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    std::string word;
    if (c == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos) {
        error = "a quote is not closed";
        return false;
      }
      word = line.substr(i + 1, close - i - 1);
      if (word.empty()) {
        error = "an empty quoted path";
        return false;
      }
      i = close + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#' &&
             line[i] != '"')
        word += line[i++];
    }
    words.push_back(word);
  }
  return true;
}

// A whole word as a finite number.
bool number(const std::string& word, double& value) {
  if (word.empty() || word.size() > 64) return false;
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  return end == word.c_str() + word.size() && std::isfinite(value);
}

bool parseColour(const std::string& word, ManifestColour& colour, std::string& error) {
  double parts[3];
  size_t start = 0;
  for (int k = 0; k < 3; ++k) {
    const size_t comma = word.find(',', start);
    const bool last = k == 2;
    if (last != (comma == std::string::npos)) {
      error = "a colour is three numbers 0..1 separated by commas, as in 0.9,0.3,0.3";
      return false;
    }
    const std::string part = word.substr(start, last ? std::string::npos : comma - start);
    if (!number(part, parts[k]) || parts[k] < 0 || parts[k] > 1) {
      error = "a colour is three numbers 0..1 separated by commas, as in 0.9,0.3,0.3";
      return false;
    }
    start = comma + 1;
  }
  colour = {static_cast<float>(parts[0]), static_cast<float>(parts[1]), static_cast<float>(parts[2])};
  return true;
}

std::string knownNames() {
  std::string names;
  for (const teaching_set::Surface& s : teaching_set::kSurfaces) {
    if (!names.empty()) names += ", ";
    names += s.label;
  }
  return names;
}

bool parseLine(const std::string& line, Manifest& out, int lineNumber, std::string& error) {
  // A structure line has "=" after its name, before any quote or comment.
  const size_t mark = line.find_first_of("=\"#");
  if (mark != std::string::npos && line[mark] == '=') {
    const std::string name = line.substr(0, mark);
    std::vector<std::string> words;
    if (!splitWords(line.substr(mark + 1), words, error)) return false;
    const int index = structureIndex(name);
    if (index < 0) {
      error = "unknown structure \"" + normalised(name) + "\"; the structures are: " + knownNames();
      return false;
    }
    ManifestStructure& s = out.structures[static_cast<size_t>(index)];
    if (s.given) {
      error = std::string("\"") + teaching_set::kSurfaces[index].label + "\" is already given on line " +
              std::to_string(s.line);
      return false;
    }
    s.given = true;
    s.line = lineNumber;
    for (size_t w = 0; w < words.size(); ++w) {
      if (words[w] == "colour" || words[w] == "color") {
        if (w + 2 != words.size()) {
          error = "\"colour\" takes one R,G,B and ends the line";
          return false;
        }
        if (!parseColour(words[w + 1], s.colour, error)) return false;
        s.hasColour = true;
        break;
      }
      if (s.files.size() >= Manifest::kMaxFilesPerStructure) {
        error = "more than " + std::to_string(Manifest::kMaxFilesPerStructure) + " files for one structure";
        return false;
      }
      s.files.push_back(words[w]);
    }
    if (s.files.empty()) {
      error = std::string("no mesh file for \"") + teaching_set::kSurfaces[index].label + "\"";
      return false;
    }
    return true;
  }

  std::vector<std::string> words;
  if (!splitWords(line, words, error)) return false;
  if (words.empty()) return true;
  const std::string& key = words[0];
  if (key == "volume") {
    if (words.size() != 2) {
      error = "\"volume\" takes one path (in double quotes if it has blanks)";
      return false;
    }
    if (out.volumeLine) {
      error = "the volume is already given on line " + std::to_string(out.volumeLine);
      return false;
    }
    out.volume = words[1];
    out.volumeLine = lineNumber;
    return true;
  }
  if (key == "window") {
    double low = 0, high = 0;
    if (words.size() != 3 || !number(words[1], low) || !number(words[2], high)) {
      error = "\"window\" takes two numbers, the values shown black and white";
      return false;
    }
    if (!(low < high)) {
      error = "the window's first value must be below its second";
      return false;
    }
    if (out.windowLine) {
      error = "the window is already given on line " + std::to_string(out.windowLine);
      return false;
    }
    out.hasWindow = true;
    out.windowLow = low;
    out.windowHigh = high;
    out.windowLine = lineNumber;
    return true;
  }
  if (key == "scale") {
    double scale = 0;
    if (words.size() != 2 || !number(words[1], scale) || !(scale > 0)) {
      error = "\"scale\" takes one number above 0";
      return false;
    }
    if (out.scaleLine) {
      error = "the scale is already given on line " + std::to_string(out.scaleLine);
      return false;
    }
    out.scale = scale;
    out.scaleLine = lineNumber;
    return true;
  }
  if (key == "origin") {
    double p[3];
    if (words.size() != 4 || !number(words[1], p[0]) || !number(words[2], p[1]) || !number(words[3], p[2])) {
      error = "\"origin\" takes three numbers, the world point put at the grid's corner";
      return false;
    }
    if (out.originLine) {
      error = "the origin is already given on line " + std::to_string(out.originLine);
      return false;
    }
    out.hasOrigin = true;
    std::copy(p, p + 3, out.origin);
    out.originLine = lineNumber;
    return true;
  }
  error = "\"" + key + "\" is neither volume, window, scale, origin nor a structure line (NAME = FILE...)";
  return false;
}

} // namespace

int structureIndex(const std::string& name) {
  std::string wanted = normalised(name);
  if (endsWith(wanted, ".orn")) wanted.resize(wanted.size() - 4);
  if (wanted.empty()) return -1;
  for (size_t i = 0; i < teaching_set::kSurfaceCount; ++i) {
    const teaching_set::Surface& s = teaching_set::kSurfaces[i];
    std::string file = normalised(s.fileName);
    file.resize(file.size() - 4); // ".orn"
    if (wanted == normalised(s.label) || wanted == file) return static_cast<int>(i);
  }
  return -1;
}

bool parseManifest(const char* data, size_t size, Manifest& out, int& errorLine, std::string& error) {
  out = Manifest{};
  errorLine = 0;
  if (!data) size = 0;
  if (size > Manifest::kMaxBytes) {
    error = "the manifest has " + std::to_string(size) + " bytes, more than a manifest holds (1 MiB)";
    return false;
  }
  if (std::memchr(data ? data : "", '\0', size)) {
    error = "the manifest is not a text file (it holds a NUL byte)";
    return false;
  }
  int lineNumber = 0;
  size_t start = 0;
  while (start < size) {
    ++lineNumber;
    const char* end = static_cast<const char*>(std::memchr(data + start, '\n', size - start));
    const size_t length = end ? static_cast<size_t>(end - (data + start)) : size - start;
    if (length > Manifest::kMaxLineLength) {
      errorLine = lineNumber;
      error = "the line is longer than " + std::to_string(Manifest::kMaxLineLength) + " characters";
      return false;
    }
    const std::string line(data + start, length);
    if (!parseLine(line, out, lineNumber, error)) {
      errorLine = lineNumber;
      return false;
    }
    start += length + 1;
  }
  return true;
}

} // namespace convert
