#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cli::ArgumentKind;
using cli::ArgumentReader;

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

} // namespace
