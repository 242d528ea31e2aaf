// Writes the synthetic "Durur Ozuved" teaching model (twelve ORN surfaces and
// the raw section volume) into a directory, for the viewer to load.
#include "CommandLine.h"
#include "TeachingModel.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

namespace {

const char* const kHelp =
    "Usage: make_teaching_model DIRECTORY\n"
    "\n"
    "Writes the synthetic Durur Ozuved teaching model of the inner ear into\n"
    "DIRECTORY (made if it does not exist): its twelve surfaces as .orn files and\n"
    "the section volume RW-sections.raw. The viewer loads it from ./Durur_Ozuved\n"
    "in its working directory; orn-render takes the directory as its input.\n"
    "\n"
    "Options:\n"
    "  -h, --help     this text\n"
    "  --version      the version\n"
    "  --             ends the options: a DIRECTORY that starts with '-' follows\n"
    "\n"
    "Example:\n"
    "  make_teaching_model Durur_Ozuved\n"
    "\n"
    "Exit status: 0 written; 1 the model could not be written (one line on\n"
    "stderr says why); 2 wrong usage.\n";

// One output directory and nothing else; every option but help and version
// is refused, so that a mistyped one never becomes a directory name.
cli::ParseResult parse(int argc, const char* const* argv, std::string& directory, std::string& message) {
  // Each argument is classified by the reader; a help or version request ends parsing at once,
  // even after a directory was accepted.
  cli::ArgumentReader args(argc, argv);
  std::string argument;
  cli::ArgumentKind kind;
  while (args.next(argument, kind)) {
    switch (kind) {
    case cli::ArgumentKind::Help:
      return cli::ParseResult::Help;
    case cli::ArgumentKind::Version:
      return cli::ParseResult::Version;
    // Any other option is refused here rather than taken as input.
    case cli::ArgumentKind::Option:
      message = "unknown option " + argument;
      return cli::ParseResult::Usage;
    case cli::ArgumentKind::Input:
      // An empty argument or a lone dash names no directory and is refused.
      if (argument.empty() || argument == "-") {
        message = "'" + argument + "' is no directory name";
        return cli::ParseResult::Usage;
      }
      // A second directory is an error, not a replacement: "a b" gives "one output directory only:
      // a and b given".
      if (!directory.empty()) {
        message = "one output directory only: " + directory + " and " + argument + " given";
        return cli::ParseResult::Usage;
      }
      directory = argument;
    }
  }
  // Reached with no directory when none was given, for example when "--" was the only argument.
  if (directory.empty()) {
    message = "no output directory given";
    return cli::ParseResult::Usage;
  }
  return cli::ParseResult::Run;
}

} // namespace

int main(int argc, char** argv) {
  std::string directory, message;
  // A nonnegative result means the arguments were already answered (help, version or a usage
  // error) and is the exit status; only a negative one goes on to the write.
  const int answered =
      cli::answerArguments(parse(argc, argv, directory, message), "make_teaching_model", kHelp, message, stdout, stderr);
  if (answered >= 0) return answered;

  // The steady clock times only the write, unaffected by changes to the system clock.
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  bool ok = false;
  // An exception is reported like a false return, as the one stderr line below.
  try {
    ok = teaching::writeTeachingModel(directory, error);
  } catch (const std::exception& e) { // e.g. out of memory
    error = e.what();
  }
  if (!ok) {
    std::fprintf(stderr, "make_teaching_model: %s\n", error.c_str());
    return cli::kExitRefused;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("Teaching model written to %s in %.1f s\n", directory.c_str(), seconds);
  return cli::kExitDone;
}
