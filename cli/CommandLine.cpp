/*
 * Reads a program's arguments against a table of options, answers the requests that end the
 * program before its work, parses numbers for option values, and keeps a rewritable progress line
 * on a terminal. readOptions drives an ArgumentReader: next() classifies each argument, take()
 * splits "--name=value" and holds the part after '=' for value(), which otherwise consumes the
 * following argument. answerArguments turns the ParseResult into output and an exit status.
 * ProgressLine writes only to a terminal and closes its line on finish() or destruction.
 */
#include "CommandLine.h"

#include <unistd.h>

#include <charconv>
#include <cmath>

namespace cli {

int answerArguments(ParseResult result, const char* program, const std::string& help,
                    const std::string& error, std::FILE* out, std::FILE* err) {
  switch (result) {
  case ParseResult::Help:
    std::fputs(help.c_str(), out);
    return kExitDone;
  case ParseResult::Version:
    std::fprintf(out, "%s %s\n", program, kProgramVersion);
    return kExitDone;
  case ParseResult::Usage:
    std::fprintf(err, "%s: %s (see %s --help)\n", program, error.c_str(), program);
    return kExitUsage;
  case ParseResult::Run:
    break;
  }
  // Run breaks out of the switch to here; -1 tells the caller to go on with its work.
  return -1;
}

std::string ArgumentReader::take() {
  // An inline value the previous option did not consume is dropped here.
  hasInline_ = false;
  std::string arg = argv_[next_++];
  // Only long options are split, at the first '=': "--output=a=b" gives "--output" with the value
  // "a=b", while "-o=x" stays whole.
  if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
    const size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      hasInline_ = true;
      inline_ = arg.substr(equals + 1);
      arg.resize(equals);
    }
  }
  return arg;
}

bool ArgumentReader::next(std::string& arg, ArgumentKind& kind) {
  for (;;) {
    if (done()) return false;
    arg = take();
    if (optionsEnded_ || arg.empty() || arg[0] != '-' || arg == "-") {
      kind = ArgumentKind::Input;
    } else if (arg == "--") {
      optionsEnded_ = true;
      continue;
    } else if (arg == "-h" || arg == "--help") {
      kind = ArgumentKind::Help;
    } else if (arg == "--version") {
      kind = ArgumentKind::Version;
    } else {
      kind = ArgumentKind::Option;
    }
    return true;
  }
}

bool keepOnce(std::string& output, const std::string& given, const char* missing, const char* twice,
              std::string& error) {
  // An empty value counts as missing, so "--output=" is refused like no value at all.
  if (given.empty()) {
    error = missing;
    return false;
  }
  if (!output.empty()) {
    error = twice;
    return false;
  }
  output = given;
  return true;
}

bool ArgumentReader::valueOnce(std::string& output, const char* missing, const char* twice, std::string& error) {
  std::string given;
  // An absent value becomes empty, so keepOnce reports `missing`.
  if (!value(given)) given.clear();
  return keepOnce(output, given, missing, twice, error);
}

Option quietOption(bool& quiet) {
  return {{"-q", "--quiet"}, false, [&quiet](const std::string&, const std::string&, std::string&) {
            quiet = true;
            return true;
          }};
}

Option outputOption(std::string& output, const char* missing, const char* twice) {
  return {{"-o", "--output"}, true,
          [&output, missing, twice](const std::string&, const std::string& value, std::string& error) {
            return keepOnce(output, value, missing, twice, error);
          }};
}

ParseResult readOptions(int argc, const char* const* argv, const std::vector<Option>& table, AbsentValue absent,
                        std::vector<std::string>& inputs, std::string& error) {
  ArgumentReader args(argc, argv);
  std::vector<bool> seen(table.size(), false);
  std::string arg;
  ArgumentKind kind;
  while (args.next(arg, kind)) {
    if (kind == ArgumentKind::Input) {
      inputs.push_back(arg);
      continue;
    }
    if (kind == ArgumentKind::Help) return ParseResult::Help;
    if (kind == ArgumentKind::Version) return ParseResult::Version;
    size_t found = table.size();
    // The outer loop stops once a row matches, so the first table entry naming the argument wins.
    for (size_t i = 0; i < table.size() && found == table.size(); ++i)
      for (const char* name : table[i].names)
        if (arg == name) found = i;
    if (found == table.size()) {
      error = "unknown option " + arg;
      return ParseResult::Usage;
    }
    const Option& option = table[found];
    std::string value;
    // A flag leaves "--flag=x" and the next argument alone.
    if (option.takesValue && !args.value(value) && absent == AbsentValue::NeedsValue) {
      error = std::string(option.names.front()) + " needs a value";
      return ParseResult::Usage;
    }
    if (!option.apply(arg, value, error)) return ParseResult::Usage;
    // This runs after apply, so a repeated value is checked and applied before it is refused as
    // given twice.
    if (option.once && seen[found]) {
      error = std::string(option.names.front()) + " is given twice";
      return ParseResult::Usage;
    }
    seen[found] = true;
  }
  return ParseResult::Run;
}

bool ArgumentReader::value(std::string& out) {
  if (hasInline_) {
    hasInline_ = false;
    out = inline_;
    return true;
  }
  // A space-separated value is taken whatever it looks like, so "-o -q" makes "-q" the value.
  if (next_ >= argc_) return false;
  out = argv_[next_++];
  return true;
}

bool parseNumber(const std::string& text, double& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars does not accept a leading '+', so one is skipped here; "+" alone then leaves
  // nothing and fails.
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  // Out-of-range text such as "1e999" fails through the error code; "inf" and "nan" fail through
  // isfinite.
  return error == std::errc() && end == last && first != last && std::isfinite(value);
}

bool parseTriple(const std::string& text, double out[3]) {
  size_t start = 0;
  for (int k = 0; k < 3; ++k) {
    const size_t comma = text.find(',', start);
    // The first two parts must end at a comma and the third must not: "1,2" fails at the second
    // part, "1,2,3,4" at the third.
    if ((k == 2) != (comma == std::string::npos)) return false;
    if (!parseNumber(text.substr(start, k == 2 ? std::string::npos : comma - start), out[k])) return false;
    start = comma + 1;
  }
  return true;
}

ProgressLine::ProgressLine(std::FILE* stream, bool enabled)
    : stream_(stream), enabled_(enabled && stream && ::isatty(::fileno(stream))) {}

ProgressLine::~ProgressLine() { finish(); }

void ProgressLine::show(const std::string& text) {
  if (!enabled_) return;
  std::string line = "\r" + text;
  // Spaces cover the tail of a longer previous text: "10%..." (6 characters) followed by "done"
  // (4) appends 2.
  if (text.size() < width_) line.append(width_ - text.size(), ' ');
  width_ = text.size();
  std::fputs(line.c_str(), stream_);
  std::fflush(stream_);
  open_ = true;
}

void ProgressLine::finish() {
  // Only a line that show() has written gets a newline, so a disabled or unused progress line
  // prints nothing.
  if (!open_) return;
  std::fputc('\n', stream_);
  std::fflush(stream_);
  open_ = false;
  width_ = 0;
}

} // namespace cli
