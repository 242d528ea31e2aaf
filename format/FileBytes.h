#pragma once
// Opening untrusted files safely: only regular files are read, so a directory,
// a FIFO or a device chosen by the user is refused at once, never waited on.
#include <cstdint>
#include <cstdio>
#include <string>

// Why a file was not opened.
enum class FileFault {
  None,
  CannotOpen, // the path names nothing, or cannot be opened (error is strerror)
  NotRegular, // a directory, FIFO, device or socket: refused without reading
};

// Opens `path` for binary reading if it names a regular file. On success
// returns the stream and sets `size` to the file's size in bytes; on failure
// returns null and sets `error` to a message for the user and, if given,
// `*fault` to the kind of failure. Never blocks on a FIFO: it is refused
// from its stat before it is opened, and opened without blocking.
std::FILE* openRegularFile(const char* path, uint64_t& size, std::string& error,
                           FileFault* fault = nullptr);

// The same as a POSIX descriptor (close it with ::close), or -1.
int openRegularFd(const char* path, uint64_t& size, std::string& error, FileFault* fault = nullptr);

// Reads exactly `bytes` bytes from `fd` (retrying short reads and EINTR).
// False at end of file or on an error.
bool readFully(int fd, void* destination, size_t bytes);

// The first bytes of a regular file (at most `count`), to tell its format
// before a reader is chosen. False with `error` set for the user when the path
// is not a readable regular file ("cannot be read: …", or why it is not a
// regular file), the file is empty ("the file is empty") or nothing can be
// read from it.
bool readFileHead(const char* path, size_t count, std::string& head, std::string& error);

// Reads a whole regular file into `bytes`. False with `error` set on failure.
bool readWholeFile(const char* path, std::string& bytes, std::string& error);
