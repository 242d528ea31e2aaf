/*
 * Checks the network list format from both sides: `formatOpacity` and `parseOpacity` for the
 * opacity text, `formatNetwork` for writing a whole list, and `NetworkReader` for reading it back
 * one entry at a time. A written entry is a path line followed by an opacity line. `readAll`
 * drives the reader the way the loader does and records which entry, counted from 1, ended the
 * read. Table-driven cases compare the entries read and the failing entry number. The last test
 * checks that the reader stops consuming an overlong line near its length limits.
 */
#include "NetworkFormat.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// What `readAll` gathered: the entries accepted before any refusal, plus the refusal's entry
// number and the reader's message.
struct ReadResult {
  std::vector<network::Entry> entries;
  int failedEntry = 0; // 1-based entry that ended the read, 0 if none did
  std::string error;
};

// Reads every entry the way the loader does: a path, then its opacity, until
// the stream ends or an entry is refused.
ReadResult readAll(const std::string& text) {
  std::istringstream in(text);
  network::NetworkReader reader(in);
  ReadResult result;
  while (!reader.atEnd()) {
    network::Entry entry;
    // With two entries already kept, a refusal now is reported as entry 3.
    int number = static_cast<int>(result.entries.size()) + 1;
    // The `||` short-circuits, so the opacity is read only after its path is accepted. Either
    // refusal ends the whole read, so entries after a bad one are never looked at. In "opacity not
    // a number", `c.wrl` follows, yet only `a.wrl` is kept and entry 2 is reported.
    if (!reader.readPath(entry.path, result.error) || !reader.readOpacity(entry.opacity, result.error)) {
      result.failedEntry = number;
      break;
    }
    result.entries.push_back(entry);
  }
  return result;
}

TEST(NetworkFormat, OpacityIsWrittenAsTheStandardStreamWritesAFloat) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{1.0f, "1"}, {0.7f, "0.7"}, {0.35f, "0.35"}, {0.75f, "0.75"}, {0.0f, "0"}, {0.123456789f, "0.123457"}};
  for (const auto& c : cases) EXPECT_EQ(network::formatOpacity(c.value), c.text) << c.value;
}

TEST(NetworkFormat, OpacityLineMustStartWithANumberWithinZeroToOne) {
  // What follows the number is ignored, as a stream reading a number leaves it.
  const struct {
    const char* line;
    bool accepted;
    float value;
  } cases[] = {
      {"1", true, 1.0f},       {"0.75", true, 0.75f},  {" 0.5\t", true, 0.5f}, {"+0.25", true, 0.25f},
      {"1e-1", true, 0.1f},    {"0", true, 0.0f},      {"0.5 x", true, 0.5f},  {"0.5x", true, 0.5f},
      {"0.5 0.9", true, 0.5f}, {"0,5", true, 0.0f},    {"1.0e", true, 1.0f},   {"-0", true, 0.0f},
      {"", false, 0},          {"  ", false, 0},       {"abc", false, 0},      {"x 0.5", false, 0},
      {".", false, 0},         {"++1", false, 0},      {"1.5", false, 0},      {"1.5 x", false, 0},
      {"-0.1", false, 0},      {"nan", false, 0},      {"inf", false, 0},      {"1e400", false, 0},
  };
  for (const auto& c : cases) {
    // -7 lies outside 0 .. 1, so a refused line that still wrote to `value` is caught by the check
    // below.
    float value = -7.0f;
    EXPECT_EQ(network::parseOpacity(c.line, value), c.accepted) << '"' << c.line << '"';
    if (c.accepted) {
      EXPECT_FLOAT_EQ(value, c.value) << '"' << c.line << '"';
    } else {
      EXPECT_EQ(value, -7.0f) << "a refused line must leave the value alone: " << c.line;
    }
  }
}

TEST(NetworkFormat, WrittenFileReadsBackEntryForEntry) {
  std::vector<network::Entry> entries = {{"/data/a.wrl", 1.0f}, {"b b.wrl", 0.75f}, {"c.wrl", 0.35f}};
  std::string text, error;
  ASSERT_TRUE(network::formatNetwork(entries, text, error)) << error;
  // Paths are kept verbatim, spaces included, and every line ends with "\n", including the last
  // opacity.
  EXPECT_EQ(text, "/data/a.wrl\n1\nb b.wrl\n0.75\nc.wrl\n0.35\n");

  ReadResult back = readAll(text);
  EXPECT_EQ(back.failedEntry, 0) << back.error;
  ASSERT_EQ(back.entries.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(back.entries[i].path, entries[i].path);
    EXPECT_FLOAT_EQ(back.entries[i].opacity, entries[i].opacity);
  }
}

TEST(NetworkFormat, NoEntriesGiveAnEmptyFile) {
  std::string text = "untouched", error;
  ASSERT_TRUE(network::formatNetwork({}, text, error));
  EXPECT_EQ(text, "");
}

TEST(NetworkFormat, PathWithALineEndIsRefusedAndNothingIsProduced) {
  for (const char* path : {"a\nb.wrl", "a.wrl\r"}) {
    std::string text = "untouched", error;
    // The bad path comes after an acceptable entry, so `text` staying "untouched" shows that
    // nothing is written when only a later entry fails.
    EXPECT_FALSE(network::formatNetwork({{"ok.wrl", 1.0f}, {path, 1.0f}}, text, error));
    EXPECT_EQ(text, "untouched");
    EXPECT_FALSE(error.empty());
  }
}

TEST(NetworkFormat, ReaderCases) {
  // Exactly `kMaxPathLength` characters, which is accepted. The last case adds one 'q' to go one
  // past the limit.
  const std::string longest(network::kMaxPathLength, 'p');
  const struct {
    const char* name;
    std::string text;
    std::vector<network::Entry> entries;
    int failedEntry;
  } cases[] = {
      {"two entries", "a.wrl\n1\nb.wrl\n0.75\n", {{"a.wrl", 1.0f}, {"b.wrl", 0.75f}}, 0},
      {"CRLF line ends", "a.wrl\r\n1\r\nb.wrl\r\n0.75\r\n", {{"a.wrl", 1.0f}, {"b.wrl", 0.75f}}, 0},
      {"last number without line end", "a.wrl\n1\nb.wrl\n0.75", {{"a.wrl", 1.0f}, {"b.wrl", 0.75f}}, 0},
      {"blank lines around an opacity", "a.wrl\n\n1\n\n\nb.wrl\n0.5\n\n", {{"a.wrl", 1.0f}, {"b.wrl", 0.5f}}, 0},
      {"leading blanks belong to the path", "a.wrl\n1\n  b.wrl\n0.5\n", {{"a.wrl", 1.0f}, {"  b.wrl", 0.5f}}, 0},
      {"empty file: one empty path, no opacity", "", {}, 1},
      {"opacity not a number", "a.wrl\n1\nb.wrl\nhalf\nc.wrl\n1\n", {{"a.wrl", 1.0f}}, 2},
      {"text after the opacity", "a.wrl\n0.5 x\nb.wrl\n1 % opaque\n", {{"a.wrl", 0.5f}, {"b.wrl", 1.0f}}, 0},
      {"long text after the opacity",
       "a.wrl\n0.25 " + std::string(5000, 'c') + "\nb.wrl\n1\n", {{"a.wrl", 0.25f}, {"b.wrl", 1.0f}}, 0},
      {"number cut by the line limit",
       "a.wrl\n" + std::string(network::kMaxOpacityLineLength - 2, ' ') + "0.5e+5\n", {}, 1},
      {"opacity above 1", "a.wrl\n1.5\n", {}, 1},
      {"opacity below 0", "a.wrl\n1\nb.wrl\n-0.25\n", {{"a.wrl", 1.0f}}, 2},
      {"opacity missing at the end", "a.wrl\n1\nb.wrl\n", {{"a.wrl", 1.0f}}, 2},
      {"longest path", longest + "\n0.5\n", {{longest, 0.5f}}, 0},
      {"longest path with CRLF", longest + "\r\n0.5\r\n", {{longest, 0.5f}}, 0},
      {"path one character too long", "a.wrl\n1\n" + longest + "q\n0.5\n", {{"a.wrl", 1.0f}}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadResult result = readAll(c.text);
    EXPECT_EQ(result.failedEntry, c.failedEntry) << result.error;
    // Any expected refusal must also carry a message.
    if (c.failedEntry) {
      EXPECT_FALSE(result.error.empty());
    }
    ASSERT_EQ(result.entries.size(), c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(result.entries[i].path, c.entries[i].path);
      EXPECT_FLOAT_EQ(result.entries[i].opacity, c.entries[i].opacity);
    }
  }
}

TEST(NetworkFormat, AnEndlessLineIsNotReadBeyondTheLimit) {
  // A file of one huge line: the reader refuses it after the limit instead
  // of holding the whole line in memory.
  std::istringstream in(std::string(8 << 20, 'x'));
  network::NetworkReader reader(in);
  std::string path, error;
  EXPECT_FALSE(reader.readPath(path, error));
  // The stream position shows how far the reader consumed: at most the path limit plus two
  // characters, far short of the 8 MiB.
  EXPECT_LE(static_cast<std::streamoff>(in.tellg()), static_cast<std::streamoff>(network::kMaxPathLength + 2));

  // The path is read first so that the reader reaches the endless opacity line.
  std::istringstream numbers("a.wrl\n" + std::string(8 << 20, '0'));
  network::NetworkReader second(numbers);
  float opacity = 0;
  ASSERT_TRUE(second.readPath(path, error));
  EXPECT_FALSE(second.readOpacity(opacity, error));
  // The opacity read likewise stops within 16 characters of its line limit.
  EXPECT_LE(static_cast<std::streamoff>(numbers.tellg()), static_cast<std::streamoff>(network::kMaxOpacityLineLength + 16));
}

} // namespace
