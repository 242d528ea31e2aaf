// loadVrml: the VRML subset read through small buffers, on two threads for
// a large file, into the layout the model draws.
//
// Two threads, one result. The sequential reader (Parser::run) is the
// reference. The two-thread load runs the same steps, on parts of the file
// whose borders are found first, and only ever has to recognise success:
//   - the calling thread reads the header, finds the point list's closing
//     "]" (the first "]" after line 5) and goes on with the colour list and
//     the index list, while
//   - the second thread parses the point list into the vertex records, then
//     reads the tail of the index list, from a token start it proposes, into
//     plain numbers; the first thread stops at that token and the two parts
//     are joined in file order;
//   - then one thread adds up the normals (in file order, as on one thread)
//     while the other makes the reverse orders.
// Whatever goes wrong on that road (any refusal, a border that does not
// match, an index that the second thread could not check), the file is read
// again by the sequential reader, which gives the exact console and window
// lines. A refused file thus costs up to two reads; an accepted one, one.
#include "VrmlFormat.h"
#include "VrmlParser.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

using vrml_detail::Cursor;
using vrml_detail::IndexNumber;
using vrml_detail::isSpace;
using vrml_detail::kCharClass;
using vrml_detail::Parser;

namespace {

constexpr size_t kMaxToken = VrmlSurface::kMaxLine;
// An index token that cannot be a vertex index (not a number, negative, too
// large): never below any vertex count.
constexpr uint32_t kNotAnIndex = 0xFFFFFFFFu;

// ---- the finishing steps: normals and reverse orders ----------------------------

// The normals of the records from the first faces of every coloured group,
// in file order.
void addNormals(VrmlMesh& mesh) {
  VertexRecord* records = mesh.records.data();
  const size_t count = mesh.records.size();
  for (int g = 0; g + 1 < mesh.groupCount; ++g) {
    const std::vector<uint32_t>& triangles = mesh.forward[static_cast<size_t>(g)];
    const uint32_t* t = triangles.data();
    const uint32_t* end = t + triangles.size() / 3 * 3;
    for (; t != end; t += 3) addFaceNormal(records, count, t[0], t[1], t[2]);
  }
  for (size_t v = 0; v < count; ++v) finishNormal(records[v]);
}

std::vector<uint32_t> reversed(const std::vector<uint32_t>& forward) {
  const size_t triangles = forward.size() / 3;
  std::vector<uint32_t> reverse;
  reverse.reserve(3 * triangles);
  for (const uint32_t* from = forward.data() + 3 * triangles; from != forward.data();) {
    from -= 3;
    vrml_detail::appendTriangle(reverse, from);
  }
  return reverse;
}

// Steps 13 and 14 after a successful parse: normals and reverse orders, on
// one thread or two. With two, the second makes the reverse orders while the
// first adds up the normals: neither does any work twice, so the two cost no
// more than one when the machine has no core to spare.
void finishMesh(VrmlMesh& mesh, bool twoThreads) {
  const size_t groups = static_cast<size_t>(mesh.groupCount);
  mesh.reverse.assign(groups, {});
  auto reverseAll = [&] {
    for (size_t g = 0; g < groups; ++g) mesh.reverse[g] = reversed(mesh.forward[g]);
  };
  if (!twoThreads) {
    addNormals(mesh);
    reverseAll();
    return;
  }
  std::exception_ptr failed;
  std::thread helper;
  try {
    helper = std::thread([&] {
      try {
        reverseAll();
      } catch (...) {
        failed = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    reverseAll();  // no second thread to be had: the same work here
  }
  try {
    addNormals(mesh);
  } catch (...) {
    if (helper.joinable()) helper.join();
    throw;
  }
  if (helper.joinable()) helper.join();
  if (failed) std::rethrow_exception(failed);
}

VrmlMesh unreadable() {
  VrmlMesh mesh;
  mesh.unreadable = true;
  mesh.result = -1;
  return mesh;
}

// A refused mesh carries messages only.
void dropGeometry(VrmlMesh& mesh) {
  mesh.records = {};
  mesh.forward = {};
  mesh.reverse = {};
}

VrmlMesh loadSequential(ByteSource& source, size_t bufferBytes) {
  VrmlMesh mesh;
  Cursor cursor(source, 0, bufferBytes);
  Parser(cursor, mesh).run();
  if (cursor.readFailed()) return unreadable();
  if (mesh.result == 1)
    finishMesh(mesh, false);
  else
    dropGeometry(mesh);
  return mesh;
}

// ---- the two-thread load -----------------------------------------------------------

// What the two threads share while they read.
struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  bool indexListKnown = false;  // the first thread is at the index list
  bool gaveUp = false;          // one of the threads ran into something
  bool proposed = false;        // the second thread has proposed a split, or will not
  uint64_t indexStart = 0;
  int64_t totalTriangles = 0;
  Parser::IndexSplit split;

  void giveUp() {
    std::lock_guard<std::mutex> lock(mutex);
    gaveUp = true;
    changed.notify_all();
  }
};

// The second thread's part of the index list: every token from `start` as a
// plain number (kNotAnIndex where the token holds no vertex index), up to and
// including the first token with a "]", the end of the file, or `cap` tokens.
struct TailTokens {
  std::vector<uint32_t> values;
  bool usable = false;  // false: abandoned (refused split, unreadable, a token too long)
};

// The common tokens quickly, while the window holds plenty: white space,
// then 1 to 7 digits, or "-" and 1 to 7 digits (a face end, "-1"), and no
// "]" in the token. Returns false at any other token, left at p.
bool readTailQuick(Cursor& c, std::vector<uint32_t>& values, size_t cap) {
  c.ensure(vrml_detail::kQuickWindow);
  if (static_cast<size_t>(c.end - c.p) < vrml_detail::kQuickWindow) return false;
  const char* safe = vrml_detail::quickSafe(c.end);
  const char* q = c.p;
  for (size_t n = values.size(); n < cap; ++n) {
    const char* start = vrml_detail::skipSpaceQuick(q, safe);
    if (start >= safe) break;
    const bool minus = *start == '-';
    uint32_t value = 0;
    const int digits = vrml_detail::leadingDigits(start + minus, value);
    const char* end = digits > 0 && digits < 8 ? vrml_detail::tokenEndQuick<true>(start + minus + digits,
                                                                                     start + kMaxToken + 1)
                                               : nullptr;
    if (!end) {
      c.p = start;
      return false;
    }
    // "-0" is index 0, like "0"; any other negative number is no index.
    values.push_back(minus && value != 0 ? kNotAnIndex : value);
    q = end;
  }
  c.p = q;
  return true;
}

void readTail(ByteSource& source, size_t bufferBytes, uint64_t start, size_t cap, Shared& shared,
              TailTokens& tail) {
  Cursor c(source, start, bufferBytes);
  tail.values.reserve(std::min<uint64_t>(cap, (source.size() - start) / 2 + 1));
  while (tail.values.size() < cap) {
    if (shared.split.state.load(std::memory_order_acquire) == -1) return;  // refused: given up
    if (readTailQuick(c, tail.values, cap)) continue;
    // One token the general way.
    if (!c.skipSpace()) break;
    c.ensure(kMaxToken + 1);
    const char* q = c.p;
    const char* limit = c.end - q > static_cast<ptrdiff_t>(kMaxToken) ? q + kMaxToken + 1 : c.end;
    int64_t value = 0;
    const char* numberEnd = q;
    IndexNumber number = vrml_detail::readIndexNumber(q, limit, value, numberEnd);
    const bool index = number == IndexNumber::ok && value >= 0 && value < static_cast<int64_t>(kNotAnIndex);
    const char* r = number == IndexNumber::notANumber ? q : numberEnd;
    bool bracket = false;
    for (; r != limit; ++r) {
      unsigned char kind = kCharClass[static_cast<unsigned char>(*r)];
      if (kind == 0) continue;
      if (kind & vrml_detail::kSpace) break;
      bracket = true;
    }
    if (static_cast<size_t>(r - q) > kMaxToken) break;
    c.p = r;
    tail.values.push_back(index ? static_cast<uint32_t>(value) : kNotAnIndex);
    if (bracket) break;
  }
  tail.usable = !c.readFailed();
}

// Finds a token start at or after `from` (after the rest of a token that may
// run through `from`); kNone if there is none within reach.
uint64_t tokenStartFrom(ByteSource& source, size_t bufferBytes, uint64_t from) {
  Cursor c(source, from, bufferBytes);
  c.ensure(kMaxToken + 1);
  size_t inToken = 0;
  while (c.p != c.end && !isSpace(*c.p)) {
    if (++inToken > kMaxToken) return Parser::IndexSplit::kNone;
    ++c.p;
  }
  if (!c.skipSpace()) return Parser::IndexSplit::kNone;
  return c.offsetOf(c.p);
}

// The second thread: the point list into `points`, then maybe the tail of
// the index list.
void secondThread(ByteSource& source, size_t bufferBytes, uint64_t splitFrom, uint64_t pointsAt,
                  uint64_t pointsEnd, Shared& shared, VrmlMesh& points, bool& pointsOk, TailTokens& tail) {
  try {
    Cursor c(source, pointsAt, bufferBytes);
    Parser parser(c, points);
    // Every coordinate takes at least two bytes: room for that many vertices
    // is reserved (address space only until it is written).
    const size_t mostVertices = static_cast<size_t>((pointsEnd - pointsAt) / 2 + 1) / 3 + 1;
    pointsOk = parser.readPoints(std::min<size_t>(mostVertices, INT32_MAX)) && !c.readFailed() &&
               c.offsetOf(c.p) == pointsEnd && parser.checkVertexCount();
    if (!pointsOk) {
      shared.giveUp();
      return;
    }

    uint64_t indexStart = 0;
    int64_t triangles = 0;
    {
      std::unique_lock<std::mutex> lock(shared.mutex);
      shared.changed.wait(lock, [&] { return shared.indexListKnown || shared.gaveUp; });
      if (shared.gaveUp) return;
      indexStart = shared.indexStart;
      triangles = shared.totalTriangles;
    }
    // Half of what the first thread has not read yet.
    const uint64_t size = source.size();
    const uint64_t from = std::max(indexStart, shared.split.reached.load(std::memory_order_relaxed));
    uint64_t start = Parser::IndexSplit::kNone;
    if (from < size && size - from >= std::max<uint64_t>(splitFrom, 1))
      start = tokenStartFrom(source, bufferBytes, from + (size - from) / 2);
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      shared.split.proposal.store(start, std::memory_order_release);
      shared.proposed = true;
    }
    shared.changed.notify_all();
    if (start == Parser::IndexSplit::kNone) return;
    readTail(source, bufferBytes, start, static_cast<size_t>(8 * triangles), shared, tail);
  } catch (...) {  // out of memory: nothing may leave the thread
    pointsOk = false;
    tail.usable = false;
    shared.giveUp();
  }
}

// Appends the triangles from `stop` on, read by the second thread, to the
// forward lists. False if its tokens do not reach the last triangle or hold a
// value that is not an index of the mesh.
bool joinTail(VrmlMesh& mesh, const Parser::Stop& stop, const TailTokens& tail, int64_t totalTriangles) {
  const uint64_t needed =
      static_cast<uint64_t>(8 - stop.token) + 8 * static_cast<uint64_t>(totalTriangles - 1 - stop.triangle);
  if (!tail.usable || tail.values.size() < needed) return false;
  const uint32_t limit = static_cast<uint32_t>(mesh.vertexCount);
  std::vector<uint32_t>& whole = mesh.forward.back();
  // The group of the stop triangle.
  int g = 0;
  int64_t groupEnd = mesh.triangleCounts[0];
  while (groupEnd <= stop.triangle) groupEnd += mesh.triangleCounts[static_cast<size_t>(++g)];
  const uint32_t* token = tail.values.data();
  // The stop triangle: its first tokens were read by the first thread.
  uint32_t face[8];
  for (int k = 0; k < 8; ++k) {
    if (k < stop.token)
      face[k] = k < 3 ? stop.face[k] : k == 3 ? 0 : k < 7 ? stop.face[k - 1] : 0;
    else
      face[k] = *token++;
  }
  for (int64_t t = stop.triangle; t < totalTriangles; ++t) {
    if (t != stop.triangle) {
      std::memcpy(face, token, sizeof face);
      token += 8;
    }
    while (t == groupEnd) groupEnd += mesh.triangleCounts[static_cast<size_t>(++g)];
    if ((face[0] >= limit) | (face[1] >= limit) | (face[2] >= limit) | (face[4] >= limit) | (face[5] >= limit) |
        (face[6] >= limit))
      return false;
    vrml_detail::appendTriangle(mesh.forward[static_cast<size_t>(g)], face);
    vrml_detail::appendTriangle(whole, face + 4);
  }
  return true;
}

// The two-thread load. True with `mesh` complete and accepted; false when
// the sequential reader must read the file (for its messages, or because the
// file is of a shape the split cannot take).
bool loadInParallel(ByteSource& source, size_t bufferBytes, const VrmlLoadOptions& options, VrmlMesh& mesh,
                    VrmlLoadTrace& trace) {
  Cursor c(source, 0, bufferBytes);
  Parser parser(c, mesh);
  if (!parser.readHeader()) return false;
  const uint64_t pointsAt = c.offsetOf(c.p);
  // The point list ends with the token holding the first "]".
  if (!c.find(']')) return false;
  c.ensure(kMaxToken + 1);
  const char* tokenEnd = c.p;
  const char* reach = c.end - c.p > static_cast<ptrdiff_t>(kMaxToken) ? c.p + kMaxToken + 1 : c.end;
  while (tokenEnd != reach && !isSpace(*tokenEnd)) ++tokenEnd;
  if (tokenEnd == reach && reach != c.end) return false;
  c.p = tokenEnd;
  const uint64_t pointsEnd = c.offsetOf(tokenEnd);

  Shared shared;
  VrmlMesh points;
  bool pointsOk = false;
  TailTokens tail;
  std::thread second;
  try {
    second = std::thread(secondThread, std::ref(source), bufferBytes, options.splitFrom, pointsAt, pointsEnd,
                         std::ref(shared), std::ref(points), std::ref(pointsOk), std::ref(tail));
  } catch (const std::system_error&) {
    return false;  // no second thread to be had
  }
  struct Joiner {  // the second thread is joined on every way out
    std::thread& thread;
    Shared& shared;
    ~Joiner() {
      if (thread.joinable()) {
        shared.giveUp();
        shared.split.state.store(-1, std::memory_order_release);
        thread.join();
      }
    }
  } joiner{second, shared};

  parser.deferIndexCheck();
  bool ok = false;
  try {
    ok = parser.readColourOpener() && parser.readColours() && parser.readIndexOpener();
    if (ok) {
      {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.indexListKnown = true;
        shared.indexStart = c.offsetOf(c.p);
        shared.totalTriangles = parser.totalTriangles();
      }
      shared.changed.notify_all();
      if (options.waitForSplit) {
        std::unique_lock<std::mutex> lock(shared.mutex);
        shared.changed.wait(lock, [&] { return shared.proposed || shared.gaveUp; });
      }
      ok = parser.readIndices(&shared.split, options.splitCheckEvery, options.splitMargin);
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok || c.readFailed()) return false;
  if (!parser.stop().stopped) shared.split.state.store(-1, std::memory_order_release);
  second.join();
  if (!pointsOk) return false;

  // The vertices and the first console line come from the second thread.
  mesh.records = std::move(points.records);
  mesh.vertexCount = points.vertexCount;
  std::memcpy(mesh.boundsMin, points.boundsMin, sizeof mesh.boundsMin);
  std::memcpy(mesh.boundsMax, points.boundsMax, sizeof mesh.boundsMax);
  mesh.consoleLines.insert(mesh.consoleLines.begin(), points.consoleLines.begin(), points.consoleLines.end());
  const int64_t total = parser.totalTriangles();
  if (total > 0 && parser.maxIndex() >= static_cast<uint32_t>(mesh.vertexCount)) return false;
  if (parser.stop().stopped) {
    if (!parser.exactLists()) return false;  // too short for its counts: refused
    bool joined = false;
    try {
      joined = joinTail(mesh, parser.stop(), tail, total);
    } catch (const std::bad_alloc&) {
      joined = false;
    }
    if (!joined) return false;
    trace.split = true;
  }
  tail = TailTokens();
  parser.finish();
  finishMesh(mesh, true);
  return true;
}

} // namespace

VrmlMesh loadVrml(ByteSource& source, const VrmlLoadOptions& options, VrmlLoadTrace* trace) {
  VrmlLoadTrace ignored;
  VrmlLoadTrace& did = trace ? *trace : ignored;
  did = VrmlLoadTrace();
  const size_t bufferBytes = std::max<size_t>(options.bufferBytes, 1024);
  if (options.threads >= 2 && source.size() >= options.parallelFrom) {
    did.twoThreads = true;
    VrmlMesh mesh;
    bool done = false;
    try {
      done = loadInParallel(source, bufferBytes, options, mesh, did);
    } catch (const std::bad_alloc&) {
      done = false;
    }
    if (done) return mesh;
    did.split = false;
    did.readAgain = true;
  }
  return loadSequential(source, bufferBytes);
}
