#pragma once
// Runs orn-render's work in this process on a command line, as the program
// would, and reads the picture back; the tests fail on wrong usage or a
// refusal.
#include "OrnRender.h"
#include "PngFile.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace rendertest {

// `words` is the whole command line, program name first; `output` is the
// picture it writes. tileLimit > 0 forces tiles no larger than that.
inline render::Image renderPicture(const std::vector<std::string>& words, const std::string& output,
                                   int tileLimit = 0) {
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  render::RenderOptions options;
  std::string message;
  EXPECT_EQ(render::parseArguments(static_cast<int>(argv.size()), argv.data(), options, message),
            cli::ParseResult::Run)
      << message;
  options.tileLimit = tileLimit;
  std::ostringstream err;
  EXPECT_EQ(render::runRender(options, err), 0) << err.str();
  render::Image image;
  std::string error;
  EXPECT_TRUE(render::readPngFile(output, image, error)) << error;
  return image;
}

} // namespace rendertest
