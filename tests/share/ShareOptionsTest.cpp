// orn-share's command line, parsed without running anything: what each
// accepted line sets, and the one-line reason for each refused one.
#include "ShareOptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using share::OutputKind;
using share::ShareOptions;

// Puts the program name first as argv[0] and passes pointers into words, which outlives the call.
cli::ParseResult parse(std::vector<std::string> words, ShareOptions& options, std::string& message) {
  words.insert(words.begin(), "orn-share");
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  return share::parseArguments(static_cast<int>(argv.size()), argv.data(), options, message);
}

// check receives the parsed options for its case.
struct Accepted {
  const char* name;
  std::vector<std::string> words;
  std::function<void(const ShareOptions&)> check;
};

TEST(ShareOptions, AcceptedLinesSetWhatTheySay) {
  const Accepted cases[] = {
      {"page by its ending, any case", {"dir", "-o", "Ear.HTML"},
       [](const ShareOptions& o) {
         EXPECT_EQ(o.kind, OutputKind::Page);
         EXPECT_EQ(o.output, "Ear.HTML");
         EXPECT_FALSE(o.compress);
         // Without --background the default is Black, and without --compress nothing is
         // compressed.
         EXPECT_EQ(o.background, render::Background::Black);
       }},
      {"short page ending", {"dir", "--output=ear.htm"}, [](const ShareOptions& o) { EXPECT_EQ(o.kind, OutputKind::Page); }},
      {"compressed glb", {"a.orn", "b.wrl", "-o", "x.GLB", "--compress"},
       [](const ShareOptions& o) {
         EXPECT_EQ(o.kind, OutputKind::Glb);
         EXPECT_TRUE(o.compress);
         EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.orn", "b.wrl"}));
       }},
      {"names and opacities in order", {"dir", "-o", "x.glb", "--hide", "Bone", "--hide=vein", "--opacity", "Scala Media=0.25"},
       [](const ShareOptions& o) {
         // Repeated --hide keeps every name in the order given, in both spaced and = forms; an
         // opacity name may contain spaces.
         EXPECT_EQ(o.hidden, (std::vector<std::string>{"Bone", "vein"}));
         ASSERT_EQ(o.opacities.size(), 1u);
         EXPECT_EQ(o.opacities[0].first, "Scala Media");
         EXPECT_FLOAT_EQ(o.opacities[0].second, 0.25f);
       }},
      {"background colour", {"dir", "-o", "x.html", "--background", "255,0,51"},
       [](const ShareOptions& o) {
         EXPECT_EQ(o.background, render::Background::Colour);
         // Colour channels are divided by 255: 255 gives 1 and 51 gives 0.2.
         EXPECT_FLOAT_EQ(o.colour[0], 1.0f);
         EXPECT_FLOAT_EQ(o.colour[2], 0.2f);
       }},
      {"named backgrounds", {"dir", "-o", "x.html", "--background", "blue", "--background=gradient"},
       [](const ShareOptions& o) { EXPECT_EQ(o.background, render::Background::Gradient); }},
      {"title", {"dir", "-o", "x.html", "--title", "Lesson 3: the cochlea"},
       [](const ShareOptions& o) {
         EXPECT_TRUE(o.titleGiven);
         EXPECT_EQ(o.title, "Lesson 3: the cochlea");
       }},
      {"an input after --", {"-o", "x.glb", "--", "--odd.orn"},
       [](const ShareOptions& o) { EXPECT_EQ(o.inputs, (std::vector<std::string>{"--odd.orn"})); }},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.name);
    ShareOptions options;
    std::string message;
    // Every accepted line must return Run.
    ASSERT_EQ(parse(c.words, options, message), cli::ParseResult::Run) << message;
    c.check(options);
  }
}

struct Refused {
  std::vector<std::string> words;
  const char* message;
};

TEST(ShareOptions, RefusedLinesSayWhyInOneLine) {
  // Each refused line must return Usage with exactly this message.
  const Refused cases[] = {
      {{}, "no input given: a teaching-model directory, .orn, .wrl or other mesh files, or a network file"},
      {{"dir"}, "no output given: -o OUT.html or -o OUT.glb"},
      {{"dir", "-o", "x.png"}, "--output x.png: a page is written as .html and surfaces as .glb; give a name ending in one"},
      {{"dir", "-o", "x.glb.txt"}, "--output x.glb.txt: a page is written as .html and surfaces as .glb; give a name ending in one"},
      {{"dir", "-o", ".glbx"}, "--output .glbx: a page is written as .html and surfaces as .glb; give a name ending in one"},
      {{"dir", "-o", ""}, "--output: empty file name"},
      {{"dir", "-o", "a.glb", "--output", "b.html"}, "--output is given twice"},
      {{"dir", "-o", "a.glb", "--title", "a", "--title", "b"}, "--title is given twice"},
      {{"dir", "-o", "a.glb", "--title"}, "--title needs a value"},
      {{"dir", "-o", "a.glb", "--hide="}, "--hide: empty model name"},
      {{"dir", "-o", "a.glb", "--opacity", "bone"}, "--opacity bone: expected NAME=V with V from 0 (invisible) to 1 (opaque)"},
      {{"dir", "-o", "a.glb", "--opacity", "=0.5"}, "--opacity =0.5: expected NAME=V with V from 0 (invisible) to 1 (opaque)"},
      {{"dir", "-o", "a.glb", "--background", "1,2"}, "--background 1,2: expected black, blue, gradient or R,G,B with each 0 to 255"},
      {{"dir", "-o", "a.glb", "--size", "10x10"}, "unknown option --size"},
      {{"dir", "-o", "a.glb", "--sections", "1,1,1"}, "unknown option --sections"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.message);
    ShareOptions options;
    std::string message;
    // Usage is the result for every line here; the message must match word for word.
    EXPECT_EQ(parse(c.words, options, message), cli::ParseResult::Usage);
    EXPECT_EQ(message, c.message);
  }
}

} // namespace
