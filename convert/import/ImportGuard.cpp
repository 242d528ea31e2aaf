#include "ImportGuard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// AddressSanitizer (and its kin) reserve terabytes of address space for
// their shadow memory: an address-space limit would stop them at start.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define IMPORT_GUARD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define IMPORT_GUARD_SANITIZER 1
#endif
#endif

namespace convert {

namespace {

// The answer, one record after another, in the host's byte order (both ends
// are the same program):
//   'G' red green blue (3 floats)          colour of the triangles that follow
//   'T' n (uint32, 1..kBatch) 9n floats    n triangles, three corners each
//   'P' part (float)                       progress
//   'N' length (uint32, <= kMaxText) text  a note for the user
//   'E' length text                        the reader refused the file; ends
//   'M'                                    out of memory; ends
//   'D'                                    done; ends
constexpr uint32_t kBatch = 4096;
constexpr uint32_t kMaxText = 1024;
constexpr size_t kFlushBytes = 64 * 1024;
constexpr uint64_t kMiB = 1024 * 1024;
constexpr const char* kDamaged = "the importer sent a damaged answer";

uint32_t readU32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void appendU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void appendFloat(std::string& out, float v) { out.append(reinterpret_cast<const char*>(&v), 4); }

// One line of printable text: a reader's message may hold line ends or bytes
// from the file.
std::string oneLine(const char* p, size_t n) {
  std::string text(p, n);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

double positiveEnv(const char* name) {
  const char* text = std::getenv(name);
  if (!text || !*text) return 0;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  return end && *end == '\0' && std::isfinite(v) && v > 0 ? v : 0;
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

[[noreturn]] void runChild(int fd, const GuardedRead& read, uint64_t memoryBytes, pid_t parent) {
  // The child never outlives the caller, and never writes to the caller's
  // terminal: the libraries print warnings, the sanitizers their reports of
  // faults that the caller hears about as a crash.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(1);
  ::signal(SIGPIPE, SIG_IGN);
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
  }
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  if (memoryLimitApplies()) {
    const rlimit space{memoryBytes, memoryBytes};
    ::setrlimit(RLIMIT_AS, &space);
  }
  AnswerEncoder encoder;
  encoder.flush = [fd](const std::string& bytes) { return writeAll(fd, bytes); };
  try {
    std::string error;
    const bool ok = read(encoder, error);
    encoder.finish(ok, error);
  } catch (const std::bad_alloc&) {
    encoder.outOfMemory();
  } catch (const std::exception& e) {
    encoder.finish(false, std::string("the importer failed: ") + e.what());
  } catch (...) {
    encoder.finish(false, "the importer failed");
  }
  // No exit handlers, no flushing of the caller's stdio buffers, no leak report.
  ::_exit(0);
}

// Resident bytes of process `pid`, from /proc; 0 if unknown.
uint64_t residentBytes(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
  std::FILE* file = std::fopen(path, "r");
  if (!file) return 0;
  unsigned long long size = 0, resident = 0;
  const int got = std::fscanf(file, "%llu %llu", &size, &resident);
  std::fclose(file);
  return got == 2 ? resident * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

std::string describeEnd(int status) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const char* name = ::strsignal(sig);
    return "the importer crashed reading it (signal " + std::to_string(sig) + (name ? std::string(", ") + name : "") +
           ")";
  }
  if (WIFEXITED(status))
    return "the importer crashed reading it (it ended with status " + std::to_string(WEXITSTATUS(status)) +
           " without an answer)";
  return "the importer crashed reading it";
}

} // namespace

bool memoryLimitApplies() {
#ifdef IMPORT_GUARD_SANITIZER
  return false;
#else
  return true;
#endif
}

ImportLimits importLimitsFromEnvironment() {
  ImportLimits limits;
  limits.seconds = positiveEnv("ORN_IMPORT_SECONDS");
  const double megabytes = positiveEnv("ORN_IMPORT_MEMORY_MB");
  if (megabytes > 0) limits.memoryBytes = megabytes >= 1e12 ? ~uint64_t{0} : static_cast<uint64_t>(megabytes * kMiB);
  return limits;
}

double importSeconds(const ImportLimits& limits, uint64_t fileSize) {
  // At most a year: the deadline must stay within the clock's range.
  constexpr double kLongest = 365.0 * 24 * 3600;
  const double seconds = limits.seconds > 0 ? limits.seconds : 30.0 + static_cast<double>(fileSize) / kMiB;
  return seconds < kLongest ? seconds : kLongest;
}

uint64_t importMemoryBytes(const ImportLimits& limits, uint64_t fileSize) {
  if (limits.memoryBytes > 0) return limits.memoryBytes;
  const uint64_t base = 4096 * kMiB;
  return fileSize > base / 32 ? (fileSize > ~uint64_t{0} / 64 ? ~uint64_t{0} : fileSize * 32) : base;
}

// ---- the child's side ----

void AnswerEncoder::endBatch() {
  if (batched_ == 0) return;
  std::memcpy(&bytes_[batchAt_], &batched_, 4);
  batched_ = 0;
}

bool AnswerEncoder::send(bool force) {
  if (failed_) return false;
  if (!force && bytes_.size() < kFlushBytes) return true;
  endBatch();
  if (flush && !bytes_.empty() && !flush(bytes_)) failed_ = true;
  bytes_.clear();
  return !failed_;
}

bool AnswerEncoder::selectColour(const Colour& colour, std::string& error) {
  if (hasColour_ && colour == colour_) return true;
  endBatch();
  hasColour_ = true;
  colour_ = colour;
  bytes_ += 'G';
  appendFloat(bytes_, colour.red);
  appendFloat(bytes_, colour.green);
  appendFloat(bytes_, colour.blue);
  if (!send(false)) {
    error = "the answer cannot be sent";
    return false;
  }
  return true;
}

bool AnswerEncoder::addTriangle(const float a[3], const float b[3], const float c[3], std::string& error) {
  if (batched_ == kBatch) endBatch();
  if (batched_ == 0) {
    bytes_ += 'T';
    batchAt_ = bytes_.size();
    appendU32(bytes_, 0);
  }
  for (const float* corner : {a, b, c})
    for (int k = 0; k < 3; ++k) appendFloat(bytes_, corner[k]);
  ++batched_;
  if (batched_ == kBatch && !send(false)) {
    error = "the answer cannot be sent";
    return false;
  }
  return true;
}

void AnswerEncoder::progress(double part) {
  endBatch();
  bytes_ += 'P';
  appendFloat(bytes_, static_cast<float>(part));
  send(false);
}

void AnswerEncoder::note(const std::string& text) {
  endBatch();
  const uint32_t n = static_cast<uint32_t>(std::min<size_t>(text.size(), kMaxText));
  bytes_ += 'N';
  appendU32(bytes_, n);
  bytes_.append(text, 0, n);
  send(false);
}

void AnswerEncoder::finish(bool ok, const std::string& error) {
  endBatch();
  if (ok) {
    bytes_ += 'D';
  } else {
    const std::string text = error.empty() ? "the importer refused it" : error;
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(text.size(), kMaxText));
    bytes_ += 'E';
    appendU32(bytes_, n);
    bytes_.append(text, 0, n);
  }
  send(true);
}

void AnswerEncoder::outOfMemory() {
  // What is batched goes first; the mark is one byte, small enough to need
  // no new allocation.
  send(true);
  bytes_ = "M";
  send(true);
}

// ---- the caller's side ----

AnswerDecoder::State AnswerDecoder::feed(const char* data, size_t size) {
  if (state_ != State::More) return state_;
  pending_.append(data, size);
  while (state_ == State::More && take()) {
  }
  if (used_ > 0 && (state_ != State::More || used_ >= pending_.size() / 2)) {
    pending_.erase(0, used_);
    used_ = 0;
  }
  return state_;
}

bool AnswerDecoder::take() {
  const size_t available = pending_.size() - used_;
  if (available < 1) return false;
  const char* p = pending_.data() + used_;
  auto refuse = [&](std::string why) {
    error_ = std::move(why);
    state_ = State::Refused;
    return false;
  };
  switch (p[0]) {
  case 'G': {
    if (available < 13) return false;
    float c[3];
    std::memcpy(c, p + 1, 12);
    used_ += 13;
    std::string why;
    if (!sink_.selectColour(Colour{c[0], c[1], c[2]}, why)) return refuse(why);
    return true;
  }
  case 'T': {
    if (available < 5) return false;
    const uint32_t n = readU32(p + 1);
    if (n == 0 || n > kBatch) return refuse(kDamaged);
    const size_t bytes = 5 + size_t{36} * n;
    if (available < bytes) return false;
    std::string why;
    for (uint32_t t = 0; t < n; ++t) {
      float corner[9];
      std::memcpy(corner, p + 5 + size_t{36} * t, 36);
      if (!sink_.addTriangle(corner, corner + 3, corner + 6, why)) {
        used_ += bytes;
        return refuse(why);
      }
      ++triangles_;
    }
    used_ += bytes;
    return true;
  }
  case 'P': {
    if (available < 5) return false;
    float part;
    std::memcpy(&part, p + 1, 4);
    used_ += 5;
    if (std::isfinite(part)) sink_.progress(part < 0 ? 0.0 : part > 1 ? 1.0 : part);
    return true;
  }
  case 'N':
  case 'E': {
    if (available < 5) return false;
    const uint32_t n = readU32(p + 1);
    if (n > kMaxText) return refuse(kDamaged);
    if (available < 5 + size_t{n}) return false;
    const std::string text = oneLine(p + 5, n);
    used_ += 5 + size_t{n};
    if (p[0] == 'E') return refuse(text.empty() ? "the importer refused it" : text);
    if (!text.empty()) sink_.note(text);
    return true;
  }
  case 'M':
    used_ += 1;
    outOfMemory_ = true;
    return refuse("the importer ran out of memory");
  case 'D':
    used_ += 1;
    state_ = State::Done;
    return false;
  default:
    return refuse(kDamaged);
  }
}

bool runGuarded(const GuardedRead& read, uint64_t fileSize, const ImportLimits& limits, TriangleSink& sink,
                std::string& error) {
  const double seconds = importSeconds(limits, fileSize);
  const uint64_t memoryBytes = importMemoryBytes(limits, fileSize);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("cannot start the importer: ") + std::strerror(errno);
    return false;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = std::string("cannot start the importer: ") + std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (pid == 0) {
    ::close(fds[0]);
    runChild(fds[1], read, memoryBytes, parent);
  }
  ::close(fds[1]);

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  AnswerDecoder decoder(sink);
  bool ended = false, timedOut = false, tooBig = false;
  // Without an address-space limit the child's resident memory is watched instead.
  const bool watchMemory = !memoryLimitApplies();
  char buffer[64 * 1024];
  while (decoder.state() == AnswerDecoder::State::More) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    if (watchMemory && residentBytes(pid) > memoryBytes) {
      tooBig = true;
      break;
    }
    pollfd watch{fds[0], POLLIN, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(std::min<long long>(left, watchMemory ? 50 : 60000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue; // the deadline is checked above
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = true;
      break;
    }
    decoder.feed(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  // Done or refused, the child has nothing more to say; one that is still
  // busy (or stuck) is stopped. A closed pipe almost always means the child
  // has ended by itself; it gets until the deadline to be reaped all the same.
  int status = 0;
  bool reaped = false;
  if (ended) {
    while (!reaped && Clock::now() < deadline) {
      const pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid || (done < 0 && errno != EINTR)) reaped = true;
      else ::usleep(1000);
    }
    timedOut = !reaped;
  }
  if (!reaped) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }

  const std::string memoryLine =
      "the importer needed more than " + std::to_string(memoryBytes / kMiB) + " MiB of memory (the memory limit of an import)";
  switch (decoder.state()) {
  case AnswerDecoder::State::Done:
    return true;
  case AnswerDecoder::State::Refused:
    error = decoder.outOfMemory() ? memoryLine : decoder.error();
    return false;
  case AnswerDecoder::State::More:
    break;
  }
  if (tooBig)
    error = memoryLine;
  else if (timedOut)
    error = "the importer took longer than " + number(seconds) + " s (the time limit of an import); the file may be damaged";
  else
    error = describeEnd(status);
  return false;
}

} // namespace convert
