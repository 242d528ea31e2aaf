/*
 * Tests the command-line reader at two levels: ArgumentReader, which sorts each argument into an
 * input, help, version or option and takes option values, and readOptions, which applies a table
 * of options through their handlers. Argv builds the argc/argv pair a program gets, with a program
 * name first. The helpers sorted and readWith turn each run into one compact string, so each table
 * case states its whole expected outcome in one line.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cli::ArgumentKind;
using cli::ArgumentReader;

// Owns the argument strings and their C pointers. The program name is inserted before any pointer
// is taken, and strings is never changed afterwards, so the pointers stay valid. argc counts the
// program name, so {"-h"} gives 2, and no null pointer ends the array.
struct Argv {
  explicit Argv(std::vector<std::string> args) : strings(std::move(args)) {
    strings.insert(strings.begin(), "program");
    for (const std::string& s : strings) pointers.push_back(s.c_str());
  }
  int argc() const { return static_cast<int>(pointers.size()); }
  std::vector<std::string> strings;
  std::vector<const char*> pointers;
};

// Each argument as the reader sorts it: "I:" an input, "H" help, "V"
// version, "O:" an option for the program.
std::string sorted(const std::vector<std::string>& args) {
  Argv argv(args);
  ArgumentReader reader(argv.argc(), argv.pointers.data());
  std::string out, arg;
  ArgumentKind kind;
  // next gives one argument at a time and its kind, and returns false once the arguments run out.
  while (reader.next(arg, kind)) {
    if (!out.empty()) out += ' ';
    switch (kind) {
    case ArgumentKind::Input: out += "I:" + arg; break;
    case ArgumentKind::Help: out += "H"; break;
    case ArgumentKind::Version: out += "V"; break;
    case ArgumentKind::Option: out += "O:" + arg; break;
    }
  }
  return out;
}

// As the cases show, "--scale=2" is reported under its name alone, and "-" and "" are inputs. The
// first "--" is not reported itself and makes everything after it an input, including a second
// "--".
TEST(ArgumentReader, SortsArgumentsAndEndsOptionsAtDoubleDash) {
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {{}, ""},
      {{"a.stl", "-", ""}, "I:a.stl I:- I:"},
      {{"-h", "--help", "--version", "-q", "--scale=2"}, "H H V O:-q O:--scale"},
      {{"--"}, ""},
      {{"a", "--", "-h", "--", "--version"}, "I:a I:-h I:-- I:--version"},
  };
  for (const Case& c : cases) EXPECT_EQ(sorted(c.args), c.expected) << c.expected;
}

// valueOnce takes the value from after "=" or from the following argument. An empty value counts
// as missing, and a second value is refused while the first is kept, as "x.orn" is in the last
// case.
TEST(ArgumentReader, OutputValueIsGivenOnceAndNotEmpty) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    const char* output;
    const char* error;
  } cases[] = {
      {{"-o", "x.orn"}, true, "x.orn", ""},
      {{"--output=x.orn"}, true, "x.orn", ""},
      {{"-o"}, false, "", "missing"},
      {{"--output="}, false, "", "missing"},
      {{"-o", "x.orn", "-o", "y.orn"}, false, "x.orn", "twice"},
  };
  for (const Case& c : cases) {
    Argv argv(c.args);
    ArgumentReader reader(argv.argc(), argv.pointers.data());
    std::string output, error, arg;
    ArgumentKind kind;
    bool ok = true;
    while (ok && reader.next(arg, kind)) ok = reader.valueOnce(output, "missing", "twice", error);
    EXPECT_EQ(ok, c.ok) << c.args.back();
    EXPECT_EQ(output, c.output) << c.args.back();
    EXPECT_EQ(error, c.error) << c.args.back();
  }
}

// A small table read as a program reads it: what was applied, in order,
// the inputs, then the result and the message.
std::string readWith(const std::vector<std::string>& args, cli::AbsentValue absent) {
  std::string log;
  // Refuses the value "bad" with a message naming the option as written. Any other value is
  // logged, so the log shows the order in which handlers ran.
  auto note = [&log](const std::string& name, const std::string& value, std::string& error) {
    if (value == "bad") {
      error = name + " refuses bad";
      return false;
    }
    log += name + "=" + value + " ";
    return true;
  };
  // --size has a fourth field set and --add does not. The cases show that --size may be given
  // once, while --add repeats freely.
  const std::vector<cli::Option> table = {
      {{"--flag", "-f"}, false, note},
      {{"--size", "-s"}, true, note, true},
      {{"--add"}, true, note},
  };
  Argv argv(args);
  std::vector<std::string> inputs;
  std::string error;
  const cli::ParseResult result = cli::readOptions(argv.argc(), argv.pointers.data(), table, absent, inputs, error);
  for (const std::string& input : inputs) log += "I:" + input + " ";
  switch (result) {
  case cli::ParseResult::Run: return log + "run";
  case cli::ParseResult::Help: return log + "help";
  case cli::ParseResult::Version: return log + "version";
  case cli::ParseResult::Usage: return log + "usage: " + error;
  }
  return log;
}

// The cases show how the table is applied. Messages use the first name in the table ("--size needs
// a value" for "-s"), while handlers get the name as written. A repeated --size is still handled
// before it is refused. Help and version return at once, so a later unknown option is never
// reached, but options before them are applied.
TEST(OptionTable, AppliesOptionsAndRefusesWhatTheTableDoesNotAllow) {
  using cli::AbsentValue;
  struct Case {
    std::vector<std::string> args;
    AbsentValue absent;
    const char* expected;
  } cases[] = {
      {{"a", "-f", "b", "--size=3", "--add", "x", "--add", "y"}, AbsentValue::NeedsValue,
       "-f= --size=3 --add=x --add=y I:a I:b run"},
      // A flag takes no value: "--flag=x" is the flag, the next argument an input.
      {{"--flag=x", "c"}, AbsentValue::NeedsValue, "--flag= I:c run"},
      {{"--size", "1", "-s", "2"}, AbsentValue::NeedsValue, "--size=1 -s=2 usage: --size is given twice"},
      // The value is checked before a second one is refused.
      {{"--size", "1", "-s", "bad"}, AbsentValue::NeedsValue, "--size=1 usage: -s refuses bad"},
      {{"--add", "x", "--add", "y"}, AbsentValue::AsEmpty, "--add=x --add=y run"},
      {{"-s"}, AbsentValue::NeedsValue, "usage: --size needs a value"},
      {{"-s"}, AbsentValue::AsEmpty, "-s= run"},
      {{"--sizes", "1"}, AbsentValue::NeedsValue, "usage: unknown option --sizes"},
      {{"--size=1", "-h", "--nope"}, AbsentValue::NeedsValue, "--size=1 help"},
      {{"--version", "--nope"}, AbsentValue::NeedsValue, "version"},
      {{"--", "--size", "-f"}, AbsentValue::NeedsValue, "I:--size I:-f run"},
  };
  for (const Case& c : cases) EXPECT_EQ(readWith(c.args, c.absent), c.expected);
}

} // namespace
