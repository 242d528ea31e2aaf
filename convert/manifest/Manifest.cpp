/*
 * Parses make-teaching-set manifest text into a Manifest, one '\n'-separated line at a time.
 * parseManifest enforces the byte, NUL and line-length bounds and passes each line to parseLine.
 * parseLine treats a line as a structure line when '=' comes before any quote or '#'; it resolves
 * the name with structureIndex against teaching_set::kSurfaces. Any other line goes through the
 * kSettings table, which validates first and stores after. The *Line fields and
 * ManifestStructure::given record where each entry was set, with 0 meaning not yet given, and are
 * used to refuse and report duplicates.
 */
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
  // Separators before the first kept character are dropped because gap is set only once out is
  // non-empty. Trailing separators set gap but never emit, so "  Scala__Tympani- " gives "scala
  // tympani".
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

// Unlike the import helper, this one also matches a string equal to the suffix.
bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// One line split into words: blanks separate, double quotes group (no
// escapes), "#" outside quotes starts a comment.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
  // A '"' also ends an unquoted word, so a"b c" gives the two words "a" and "b c". A '#' directly
  // after a word ends both the word and the line.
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
      // An unquoted word is never empty, because it starts at a character that is not a blank, '#'
      // or '"'; only the quoted form needs this check.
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
  // Requiring end to reach the word's end refuses trailing text ("5x"). isfinite refuses "inf",
  // "nan" and overflowing input such as "1e999".
  if (word.empty() || word.size() > 64) return false;
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  return end == word.c_str() + word.size() && std::isfinite(value);
}

// Exactly two commas: each of the first two parts needs a comma after it, and the third must have
// none. For "0.2,0.5,0.9" the parts are "0.2", "0.5" and "0.9". "0.2,0.5" fails at the second
// part, and "1,1,1,1" fails at the third. Both ends of 0..1 are allowed.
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

// Teaching-panel labels joined by ", ", for the unknown-structure message.
std::string knownNames() {
  std::string names;
  for (const teaching_set::Surface& s : teaching_set::kSurfaces) {
    if (!names.empty()) names += ", ";
    names += s.label;
  }
  return names;
}

// The lines that set one value of the whole set; each may stand once. A
// line's words are checked before it is refused as given twice, and nothing
// is stored until both checks pass.
struct SettingValue {
  std::string path;
  double numbers[3] = {0, 0, 0};
};

// Sets the error and returns false in one expression, for use in the table's lambdas.
bool refuse(std::string& error, const char* text) {
  error = text;
  return false;
}

// words[1 ...] as exactly `count` numbers.
bool numbers(const std::vector<std::string>& words, size_t count, SettingValue& value) {
  // Needs exactly count words after the key: "window -200 2400" has 3 words for count 2.
  if (words.size() != count + 1) return false;
  for (size_t k = 0; k < count; ++k)
    if (!number(words[k + 1], value.numbers[k])) return false;
  return true;
}

struct Setting {
  const char* key;
  const char* what; // as the "already given" message names it
  // Pointer to the Manifest int that records the setting's line number; 0 means not given yet,
  // which works because line numbers start at 1.
  int Manifest::*line;
  bool (*read)(const std::vector<std::string>& words, SettingValue& value, std::string& error);
  void (*store)(const SettingValue& value, Manifest& out);
};

const Setting kSettings[] = {
    {"volume", "the volume", &Manifest::volumeLine,
     [](const std::vector<std::string>& words, SettingValue& value, std::string& error) {
       if (words.size() != 2) return refuse(error, "\"volume\" takes one path (in double quotes if it has blanks)");
       value.path = words[1];
       return true;
     },
     [](const SettingValue& value, Manifest& out) { out.volume = value.path; }},
    {"window", "the window", &Manifest::windowLine,
     [](const std::vector<std::string>& words, SettingValue& value, std::string& error) {
       if (!numbers(words, 2, value))
         return refuse(error, "\"window\" takes two numbers, the values shown black and white");
       // Equal ends are refused too.
       if (!(value.numbers[0] < value.numbers[1]))
         return refuse(error, "the window's first value must be below its second");
       return true;
     },
     [](const SettingValue& value, Manifest& out) {
       out.hasWindow = true;
       out.windowLow = value.numbers[0];
       out.windowHigh = value.numbers[1];
     }},
    {"scale", "the scale", &Manifest::scaleLine,
     [](const std::vector<std::string>& words, SettingValue& value, std::string& error) {
       // Written as !(x > 0), which refuses zero and negative scales.
       if (!numbers(words, 1, value) || !(value.numbers[0] > 0))
         return refuse(error, "\"scale\" takes one number above 0");
       return true;
     },
     [](const SettingValue& value, Manifest& out) { out.scale = value.numbers[0]; }},
    {"origin", "the origin", &Manifest::originLine,
     [](const std::vector<std::string>& words, SettingValue& value, std::string& error) {
       if (!numbers(words, 3, value))
         return refuse(error, "\"origin\" takes three numbers, the world point put at the grid's corner");
       return true;
     },
     [](const SettingValue& value, Manifest& out) {
       out.hasOrigin = true;
       std::copy(value.numbers, value.numbers + 3, out.origin);
     }},
};

bool parseLine(const std::string& line, Manifest& out, int lineNumber, std::string& error) {
  // A structure line has "=" after its name, before any quote or comment.
  const size_t mark = line.find_first_of("=\"#");
  if (mark != std::string::npos && line[mark] == '=') {
    const std::string name = line.substr(0, mark);
    std::vector<std::string> words;
    // The name is the raw text before '='; structureIndex normalises it, so blanks around it do
    // not matter.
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
      // The colour keyword must be the second-to-last word and ends the file list; words before it
      // are files.
      if (words[w] == "colour" || words[w] == "color") {
        if (w + 2 != words.size()) {
          error = "\"colour\" takes one R,G,B and ends the line";
          return false;
        }
        if (!parseColour(words[w + 1], s.colour, error)) return false;
        s.hasColour = true;
        break;
      }
      // At most kMaxFilesPerStructure (256) files are accepted per structure.
      if (s.files.size() >= Manifest::kMaxFilesPerStructure) {
        error = "more than " + std::to_string(Manifest::kMaxFilesPerStructure) + " files for one structure";
        return false;
      }
      s.files.push_back(words[w]);
    }
    // Refuses, for example, "bone = colour 1,1,1", which names no file.
    if (s.files.empty()) {
      error = std::string("no mesh file for \"") + teaching_set::kSurfaces[index].label + "\"";
      return false;
    }
    return true;
  }

  std::vector<std::string> words;
  if (!splitWords(line, words, error)) return false;
  // Blank and comment-only lines give no words and are accepted.
  if (words.empty()) return true;
  const std::string& key = words[0];
  for (const Setting& setting : kSettings) {
    if (key != setting.key) continue;
    SettingValue value;
    if (!setting.read(words, value, error)) return false;
    if (out.*setting.line) {
      error = std::string(setting.what) + " is already given on line " + std::to_string(out.*setting.line);
      return false;
    }
    setting.store(value, out);
    out.*setting.line = lineNumber;
    return true;
  }
  // Any first word that is not a setting key and has no '=' ends up here.
  error = "\"" + key + "\" is neither volume, window, scale, origin nor a structure line (NAME = FILE...)";
  return false;
}

} // namespace

// ".orn" is stripped after normalising, so "BONE.ORN" gives "bone". A name left empty after
// stripping (".orn", blanks) gives -1. The first surface whose label or file name matches wins.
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

// Resets out and errorLine first, so nothing from an earlier parse remains. Errors about the whole
// file leave errorLine at 0.
bool parseManifest(const char* data, size_t size, Manifest& out, int& errorLine, std::string& error) {
  out = Manifest{};
  errorLine = 0;
  // A null pointer is read as empty text, which yields a default Manifest.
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
    // Only '\n' splits lines; a '\r' before it is skipped as a blank by splitWords, so CRLF text
    // parses the same.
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
    // Steps past the '\n'. For a last line without one, start becomes size + 1 and the loop ends;
    // a trailing '\n' yields no extra empty line.
    start += length + 1;
  }
  return true;
}

} // namespace convert
