// The child-process guard of the mesh import: what a crashing, hanging,
// allocating or silent child gives, and the checks of the answer it sends.
#include "ImportGuard.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

using namespace convert;

// Keeps what reaches the caller's side.
struct Recorder : TriangleSink {
  // Each selectColour call, in the order it arrived.
  std::vector<Colour> colours;
  std::vector<std::vector<float>> triangles;
  std::vector<double> parts;
  std::vector<std::string> notes;
  // addTriangle fails once this many triangles are kept; the maximum means it never refuses.
  size_t refuseAfter = std::numeric_limits<size_t>::max();
  bool selectColour(const Colour& colour, std::string&) override {
    colours.push_back(colour);
    return true;
  }
  bool addTriangle(const float a[3], const float b[3], const float c[3], std::string& error) override {
    if (triangles.size() >= refuseAfter) {
      error = "the sink is full";
      return false;
    }
    std::vector<float> t(a, a + 3);
    t.insert(t.end(), b, b + 3);
    t.insert(t.end(), c, c + 3);
    triangles.push_back(t);
    return true;
  }
  void progress(double part) override { parts.push_back(part); }
  void note(const std::string& text) override { notes.push_back(text); }
};

// A short time limit and 512 MiB, so the failing cases end quickly.
ImportLimits fast(double seconds = 2) {
  ImportLimits limits;
  limits.seconds = seconds;
  limits.memoryBytes = 512ull << 20;
  return limits;
}

const float kA[3] = {0, 0, 0}, kB[3] = {1, 0, 0}, kC[3] = {0, 1, 0};

TEST(ImportGuard, WhatTheChildReadsReachesTheCallerInOrder) {
  Recorder sink;
  std::string error;
  const int count = 10000; // more than one batch and more than one pipe buffer
  // This runs in the child, where its calls go through the guard's own sink. The caller's Recorder
  // sees them only after they have crossed back.
  auto read = [&](TriangleSink& child, std::string& e) {
    child.note("a note\nwith a line end");
    if (!child.selectColour(Colour{1, 0, 0}, e)) return false;
    for (int i = 0; i < count; ++i) {
      const float c[3] = {0, 1, static_cast<float>(i)};
      if (!child.addTriangle(kA, kB, c, e)) return false;
      if (i == count / 2) child.progress(0.5);
    }
    return child.selectColour(Colour{0, 0, 1}, e) && child.addTriangle(kA, kC, kB, e);
  };
  ASSERT_TRUE(runGuarded(read, 100, fast(), sink, error)) << error;
  ASSERT_EQ(sink.triangles.size(), static_cast<size_t>(count + 1));
  // The third corner's z carries i, so this checks that every triangle arrived in order.
  for (int i = 0; i < count; ++i) ASSERT_EQ(sink.triangles[i][8], static_cast<float>(i));
  EXPECT_EQ(sink.triangles.back(), (std::vector<float>{0, 0, 0, 0, 1, 0, 1, 0, 0}));
  ASSERT_EQ(sink.colours.size(), 2u);
  EXPECT_EQ(sink.colours[0], (Colour{1, 0, 0}));
  EXPECT_EQ(sink.colours[1], (Colour{0, 0, 1}));
  EXPECT_EQ(sink.parts, std::vector<double>{0.5});
  // The line end arrives as a space, so a note stays one line.
  EXPECT_EQ(sink.notes, std::vector<std::string>{"a note with a line end"});
}

// Each way a child can end without its answer, and the one line it gives.
TEST(ImportGuard, AChildThatFailsGivesOneLineAndTheCallerGoesOn) {
  struct Case {
    const char* name;
    std::function<bool(TriangleSink&, std::string&)> read;
    const char* expected;
  };
  const Case cases[] = {
      {"refused by its reader",
       [](TriangleSink&, std::string& e) {
         e = "not read as a mesh: bad header";
         return false;
       },
       "not read as a mesh: bad header"},
      {"segfault",
       [](TriangleSink& s, std::string& e) {
         s.addTriangle(kA, kB, kC, e);
         ::raise(SIGSEGV);
         return true;
       },
       // (AddressSanitizer catches the signal and ends the child with a status.)
       "the importer crashed reading it ("},
      {"abort", [](TriangleSink&, std::string&) -> bool { std::abort(); }, "the importer crashed reading it (signal 6"},
      {"exit without an answer", [](TriangleSink&, std::string&) -> bool { ::_exit(3); },
       "the importer crashed reading it (it ended with status 3 without an answer)"},
      {"hang",
       [](TriangleSink&, std::string&) {
         for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
         return true;
       },
       "the importer took longer than 0.5 s (the time limit of an import); the file may be damaged"},
      {"exception", [](TriangleSink&, std::string&) -> bool { throw std::runtime_error("odd"); },
       "the importer failed: odd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder sink;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(runGuarded(c.read, 100, fast(0.5), sink, error));
    // The error has to start with the expected text. Crash messages go on with a signal or status
    // whose rest depends on how the child ended, for example under AddressSanitizer.
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // With the 0.5 s limit even the hanging child is ended well within 5 s, so the guard does not
    // wait for it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  // The process that asked is whole: the next import works.
  Recorder sink;
  std::string error;
  EXPECT_TRUE(runGuarded([](TriangleSink& s, std::string& e) { return s.addTriangle(kA, kB, kC, e); }, 100, fast(),
                         sink, error))
      << error;
  EXPECT_EQ(sink.triangles.size(), 1u);
}

TEST(ImportGuard, AnAllocationPastTheMemoryLimitIsRefused) {
  Recorder sink;
  std::string error;
  auto read = [](TriangleSink&, std::string&) {
    std::vector<std::vector<char>> hoard;
    for (;;) { // touched, as a runaway reader would, and slowly enough to be watched under a sanitizer
      // 16 MiB a step, each filled with 'x' so its pages are really used. The message gives the
      // 256 MiB limit in MiB.
      hoard.emplace_back(16u << 20, 'x');
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  };
  ImportLimits limits = fast(20);
  limits.memoryBytes = 256ull << 20;
  EXPECT_FALSE(runGuarded(read, 100, limits, sink, error));
  EXPECT_EQ(error, "the importer needed more than 256 MiB of memory (the memory limit of an import)");
}

TEST(ImportGuard, ASinkThatRefusesStopsTheChild) {
  Recorder sink;
  // The child's loop never ends by itself, so only the caller's refusal, passed back to it, can
  // stop it. The sink's own message reaches the caller unchanged, and exactly three triangles are
  // kept.
  sink.refuseAfter = 3;
  std::string error;
  auto read = [](TriangleSink& s, std::string& e) {
    for (;;) // would never end by itself
      if (!s.addTriangle(kA, kB, kC, e)) return false;
  };
  EXPECT_FALSE(runGuarded(read, 100, fast(30), sink, error));
  EXPECT_EQ(error, "the sink is full");
  EXPECT_EQ(sink.triangles.size(), 3u);
}

TEST(ImportGuard, LimitsFollowTheFileAndTheEnvironment) {
  ImportLimits none;
  // Both points fit 30 s plus one second per MiB of file.
  EXPECT_EQ(importSeconds(none, 0), 30.0);
  EXPECT_EQ(importSeconds(none, 100ull << 20), 130.0);
  // Both points fit the larger of 4096 MiB and 32 times the file size.
  EXPECT_EQ(importMemoryBytes(none, 1000), 4096ull << 20);
  EXPECT_EQ(importMemoryBytes(none, 1ull << 30), 32ull << 30);
  ImportLimits forever;
  forever.seconds = 1e300;
  // A huge limit is capped at one year.
  EXPECT_EQ(importSeconds(forever, 0), 365.0 * 24 * 3600);
  ::setenv("ORN_IMPORT_SECONDS", "2.5", 1);
  ::setenv("ORN_IMPORT_MEMORY_MB", "100", 1);
  ImportLimits env = importLimitsFromEnvironment();
  EXPECT_EQ(env.seconds, 2.5);
  EXPECT_EQ(env.memoryBytes, 100ull << 20);
  // Any value that is not a plain positive number gives 0 seconds rather than an error. The
  // variables are removed afterwards, so later tests do not see them.
  for (const char* bad : {"", "-1", "0", "ten", "5s", "nan", "inf"}) {
    ::setenv("ORN_IMPORT_SECONDS", bad, 1);
    EXPECT_EQ(importLimitsFromEnvironment().seconds, 0) << bad;
  }
  ::unsetenv("ORN_IMPORT_SECONDS");
  ::unsetenv("ORN_IMPORT_MEMORY_MB");
}

// ---- the answer's checks ----

std::string encoded(const std::function<void(AnswerEncoder&)>& write) {
  std::string bytes;
  AnswerEncoder encoder;
  // Collects every flushed piece; returning true lets the encoder go on.
  encoder.flush = [&](const std::string& b) {
    bytes += b;
    return true;
  };
  write(encoder);
  return bytes;
}

// Raw bytes in host order, for building records by hand.
std::string u32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string f32(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TEST(AnswerDecoder, ReadsTheSameWhateverPiecesTheBytesComeIn) {
  const std::string bytes = encoded([](AnswerEncoder& e) {
    std::string error;
    e.selectColour(Colour{0.5f, 0.25f, 1}, error);
    for (int i = 0; i < 5000; ++i) e.addTriangle(kA, kB, kC, error);
    e.note("n");
    e.progress(0.75);
    e.finish(true, "");
  });
  // Pieces of 1, 7 and 4096 bytes and the whole answer at once. The decoder has to carry part of a
  // record from one feed to the next and give the same result each time.
  for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, bytes.size()}) {
    Recorder sink;
    AnswerDecoder decoder(sink);
    for (size_t at = 0; at < bytes.size(); at += piece) decoder.feed(bytes.data() + at, std::min(piece, bytes.size() - at));
    EXPECT_EQ(decoder.state(), AnswerDecoder::State::Done) << piece;
    EXPECT_EQ(decoder.triangles(), 5000u);
    EXPECT_EQ(sink.colours.size(), 1u);
    EXPECT_EQ(sink.notes.size(), 1u);
    EXPECT_EQ(sink.parts, std::vector<double>{0.75});
  }
}

TEST(AnswerDecoder, RefusesADamagedAnswer) {
  // Nine floats, one triangle's corners.
  const std::string triangle(36, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    AnswerDecoder::State state;
    const char* error;
  };
  // Each record is one letter, and T and E records then carry a 32-bit count or length. A batch of
  // 0 or more than 4096 triangles, or text over 1024 bytes, is refused. Input that stops inside a
  // record only asks for more. Bytes after D are ignored. Control bytes do not survive into the
  // refusal text, and the NaN progress never reaches the sink.
  const Case cases[] = {
      {"unknown record", "X", AnswerDecoder::State::Refused, "the importer sent a damaged answer"},
      {"empty batch", "T" + u32(0), AnswerDecoder::State::Refused, "the importer sent a damaged answer"},
      {"batch past its limit", "T" + u32(4097), AnswerDecoder::State::Refused, "the importer sent a damaged answer"},
      {"huge batch", "T" + u32(0xffffffffu), AnswerDecoder::State::Refused, "the importer sent a damaged answer"},
      {"text past its limit", "E" + u32(1025), AnswerDecoder::State::Refused, "the importer sent a damaged answer"},
      {"cut inside a batch", "T" + u32(2) + triangle, AnswerDecoder::State::More, ""},
      {"no end mark", "T" + u32(1) + triangle, AnswerDecoder::State::More, ""},
      {"refusal", "E" + u32(3) + "bad", AnswerDecoder::State::Refused, "bad"},
      {"refusal with control bytes", "E" + u32(5) + "a\nb\x01\x7f", AnswerDecoder::State::Refused, "a b"},
      {"empty refusal", "E" + u32(0), AnswerDecoder::State::Refused, "the importer refused it"},
      {"nothing after the end", "D" + std::string("X"), AnswerDecoder::State::Done, ""},
      {"not-a-number progress ignored", "P" + f32(std::nanf("")) + "D", AnswerDecoder::State::Done, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder sink;
    AnswerDecoder decoder(sink);
    EXPECT_EQ(decoder.feed(c.bytes.data(), c.bytes.size()), c.state);
    EXPECT_EQ(decoder.error(), c.error);
    EXPECT_TRUE(sink.parts.empty());
  }
}

// The decoder reports Refused, and outOfMemory() tells this end apart from other refusals. The
// triangle sent before it is still delivered.
TEST(AnswerDecoder, OutOfMemoryIsItsOwnEnd) {
  const std::string bytes = encoded([](AnswerEncoder& e) {
    std::string error;
    e.addTriangle(kA, kB, kC, error);
    e.outOfMemory();
  });
  Recorder sink;
  AnswerDecoder decoder(sink);
  EXPECT_EQ(decoder.feed(bytes.data(), bytes.size()), AnswerDecoder::State::Refused);
  EXPECT_TRUE(decoder.outOfMemory());
  EXPECT_EQ(sink.triangles.size(), 1u);
}

} // namespace
