#pragma once
// What the programs beside the viewer share: the version, long options with
// "=" or a space, the exit codes, and a progress line that shows only on a
// terminal.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace cli {

constexpr const char* kProgramVersion = VIEWER_VERSION; // the project's version

enum ExitCode { kExitDone = 0, kExitRefused = 1, kExitUsage = 2 };

// What the arguments ask for.
enum class ParseResult { Run, Help, Version, Usage };

// Answers every result but Run: the help text or the version on `out`, a
// usage error (with a pointer to --help) on `err`. Returns the exit status,
// or -1 for Run, when the program goes on with its work.
int answerArguments(ParseResult result, const char* program, const std::string& help,
                    const std::string& error, std::FILE* out, std::FILE* err);

// What an argument is. "-", anything not starting with "-" and everything
// after "--" are inputs; -h, --help and --version are answered alike by
// every program; the rest are the program's own options.
enum class ArgumentKind { Input, Help, Version, Option };

// Walks argv: "--name=value", "--name value" and "-x value" all give the
// value of an option that takes one.
class ArgumentReader {
public:
  ArgumentReader(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}
  bool done() const { return next_ >= argc_; }
  // The next argument; for "--name=value" only the "--name" part.
  std::string take();
  // The next argument and what it is; "--" ends the options and is not
  // returned itself. False when no argument is left.
  bool next(std::string& arg, ArgumentKind& kind);
  // The value of the option just taken; false if there is none.
  bool value(std::string& out);
  // The value of an output option that may be given once: false, with
  // `error` set to `missing` or `twice`, when it is absent or empty, or when
  // `output` already holds one.
  bool valueOnce(std::string& output, const char* missing, const char* twice, std::string& error);

private:
  int argc_;
  const char* const* argv_;
  int next_ = 1;
  bool hasInline_ = false;
  bool optionsEnded_ = false;
  std::string inline_;
};

// A value for an output that may be given once: false, with `error` set to
// `missing` or `twice`, when `given` is empty or `output` already holds one.
bool keepOnce(std::string& output, const std::string& given, const char* missing, const char* twice,
              std::string& error);

// One option of a program, described as data. `names` lists how it may be
// written; the first is the one messages name. `apply` gets the name as
// written and the value (empty for a flag) and says what is wrong in
// `error`. A `once` option given again is refused as "NAME is given twice",
// after its value has been checked.
struct Option {
  std::vector<const char*> names;
  bool takesValue = false;
  std::function<bool(const std::string& name, const std::string& value, std::string& error)> apply;
  bool once = false;
};

// The options the converting programs share: -q/--quiet, and -o/--output
// given once (see keepOnce).
Option quietOption(bool& quiet);
Option outputOption(std::string& output, const char* missing, const char* twice);

// An option named `name` that takes a value and hands it to
// `apply(value, options, error)`, which fills `options` or says what is wrong.
template <typename Options>
Option valueOption(const char* name, Options& options,
                   std::function<bool(const std::string&, Options&, std::string&)> apply) {
  return Option{{name}, true, [&options, apply](const std::string&, const std::string& value, std::string& error) {
                  return apply(value, options, error);
                }};
}

// What an option that takes a value is given when none is left: an empty
// value that its own check refuses, or "NAME needs a value".
enum class AbsentValue { AsEmpty, NeedsValue };

// Walks argv against a program's table: inputs are appended to `inputs`,
// -h/--help and --version answered, anything not in the table refused as
// "unknown option NAME". The checks that need all arguments stay with the
// program.
ParseResult readOptions(int argc, const char* const* argv, const std::vector<Option>& table, AbsentValue absent,
                        std::vector<std::string>& inputs, std::string& error);

// A number for an option: the whole text, finite, read the same in every
// locale.
bool parseNumber(const std::string& text, double& value);
// "X,Y,Z": three finite numbers.
bool parseTriple(const std::string& text, double out[3]);

// One line on the terminal that is rewritten as work goes on; silent when
// `stream` is not a terminal or the program is quiet.
class ProgressLine {
public:
  ProgressLine(std::FILE* stream, bool enabled);
  ~ProgressLine();
  void show(const std::string& text);
  void finish();

private:
  std::FILE* stream_;
  bool enabled_;
  bool open_ = false;
  size_t width_ = 0;
};

// Progress is shown for inputs over this size.
constexpr unsigned long long kProgressBytes = 10ull * 1024 * 1024;

} // namespace cli
