#pragma once
// The last line of defence against faults inside the importer libraries: the
// import runs in a forked child with a time and a memory limit and sends its
// triangles back over a pipe in a small binary form, which this side checks
// before it uses anything. A crash, a hang or an allocation past the limit
// becomes one line naming what happened; the caller's process and what it
// holds are untouched. No toolkit, no GL.
#include "MeshImport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace convert {

struct ImportLimits {
  // Wall-clock seconds for the whole import; 0: 30 s and 1 s more per MiB of file.
  double seconds = 0;
  // Address space of the child in bytes; 0: 4 GiB, or 32 times the file if
  // that is more. Under AddressSanitizer, which reserves far more address
  // space than it uses, the child's resident memory is held to it instead
  // (looked at every 50 ms).
  uint64_t memoryBytes = 0;
};

// The limits the programs use: the defaults above, or ORN_IMPORT_SECONDS
// and ORN_IMPORT_MEMORY_MB from the environment when they hold a positive number.
ImportLimits importLimitsFromEnvironment();

// The limits in force for a file of `fileSize` bytes (zeros filled in).
double importSeconds(const ImportLimits& limits, uint64_t fileSize);
uint64_t importMemoryBytes(const ImportLimits& limits, uint64_t fileSize);
// Whether the child's address space is limited (else its resident memory is watched).
bool memoryLimitApplies();

// Runs `read` in a child process under `limits`; what it hands its sink
// reaches `sink` here after checking. False with `error` set (one line,
// without the path) if the child's reader refused the file, or the child
// crashed, passed a limit or sent a damaged answer, or `sink` refused
// something. `sink` may have received part of the file then.
using GuardedRead = std::function<bool(TriangleSink& sink, std::string& error)>;
bool runGuarded(const GuardedRead& read, uint64_t fileSize, const ImportLimits& limits, TriangleSink& sink,
                std::string& error);

// The child's answer as this side reads it, fed in pieces of any size.
// Exposed for the fuzz target: every byte of it is checked.
class AnswerDecoder {
public:
  enum class State { More, Done, Refused };
  explicit AnswerDecoder(TriangleSink& sink) : sink_(sink) {}
  // Takes the next bytes. Refused with error() set when the answer holds the
  // reader's refusal, is damaged, or the sink refused something; Done after
  // the end mark. Nothing is taken after Done or Refused.
  State feed(const char* data, size_t size);
  State state() const { return state_; }
  const std::string& error() const { return error_; }
  size_t triangles() const { return triangles_; }
  // The child reported that an allocation failed.
  bool outOfMemory() const { return outOfMemory_; }

private:
  bool take(); // one whole record from pending_, if there is one
  TriangleSink& sink_;
  std::string pending_;
  size_t used_ = 0;
  State state_ = State::More;
  std::string error_;
  size_t triangles_ = 0;
  bool outOfMemory_ = false;
};

// The child's side, for the fuzz target and tests: encodes what a reader
// hands it into `bytes`.
class AnswerEncoder : public TriangleSink {
public:
  bool selectColour(const Colour& colour, std::string& error) override;
  bool addTriangle(const float a[3], const float b[3], const float c[3], std::string& error) override;
  void progress(double part) override;
  void note(const std::string& text) override;
  void finish(bool ok, const std::string& error);
  void outOfMemory();
  // Called with the bytes when enough have gathered, and at finish; false
  // stops the encoder (the reader then fails).
  std::function<bool(const std::string& bytes)> flush;

private:
  void endBatch();
  bool send(bool force);
  std::string bytes_;
  uint32_t batched_ = 0;
  size_t batchAt_ = 0;
  bool failed_ = false;
  bool hasColour_ = false;
  Colour colour_;
};

} // namespace convert
