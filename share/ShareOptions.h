#pragma once
// The command line of orn-share: what to share, from where, into which file.
// Parsing only; nothing is read or written here.
#include "CommandLine.h"
#include "SceneChoices.h"

#include <string>
#include <vector>

namespace share {

enum class OutputKind { Page, Glb };

struct ShareOptions : render::SceneChoices {
  std::vector<std::string> inputs;
  std::string output;
  OutputKind kind = OutputKind::Page;
  bool compress = false;
  bool titleGiven = false;
  std::string title;
};

// Parses argv[1 …] as orn-render does its own: inputs, -o/--output, long
// options with "=" or a space. Usage means wrong usage, said in `message`.
cli::ParseResult parseArguments(int argc, const char* const* argv, ShareOptions& options, std::string& message);

std::string helpText();

// What a file name asks for by its ending (.html, .htm or .glb, case
// ignored); false for any other.
bool outputKindOf(const std::string& name, OutputKind& kind);

} // namespace share
