// Output files that a run writes whole or leaves as they were.
//
// A picture for a file of a directory goes to a new file beside it, which
// takes the old file's place by a rename once it is complete: until then
// the old file stays whole, whatever stops the run. Where PATH is no file of
// a directory (a pipe, a terminal, /dev/stdout, /dev/fd/N), the picture goes
// to it directly. Either way a file size limit or a pipe whose reader has
// gone is a failed write with the system's reason, never the end of the
// process.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Writes all of `bytes` to `fd`, again where a signal interrupts. With
// SIGPIPE and SIGXFSZ ignored meanwhile, so that a pipe without a reader or
// a file grown to its size limit fails the write ("Broken pipe", "File too
// large") rather than end the process. On failure returns false with the
// system's reason in *err.
bool write_all(int fd, const void* bytes, size_t size, std::string* err);

// The name beside `target` that its replacement is written under first: in
// the same directory, hidden, from the target's own name (cut to fit a
// file name) and six letters or digits made from `tag`.
std::string replacement_name(const std::string& target, uint64_t tag);

// Where a picture for `path` goes, through every symbolic link of it, and
// whether the name on the way stands for a file that is open already rather
// than a place in a directory (a name on /proc, as /dev/fd/N and /dev/stdout
// lead to).
struct LinkEnd {
  std::string name;
  bool open_file = false;
};
LinkEnd follow_links(const std::string& path);

class ReplacedFile {
 public:
  // Makes ready to write PATH, changing nothing that PATH names yet: an
  // existing file must be one this process may write, and the replacement
  // is created beside it at once, so a path that can not be written fails
  // here. An existing file in a directory that takes no new file is
  // written over in its place, as a file written directly. On failure
  // returns nullptr with the system's reason in *err.
  static std::unique_ptr<ReplacedFile> open(const std::string& path, std::string* err);

  // Gives up unless committed.
  ~ReplacedFile();
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  // Adds bytes to what PATH is to hold. On failure returns false with the
  // system's reason in *err; then only discard() is left to do.
  bool write(const void* bytes, size_t size, std::string* err);

  // Makes what was written PATH's content: the replacement, given the old
  // file's owner and permissions, is renamed over PATH; a file written
  // directly is cut to what was written. Where the directory lets this
  // process write PATH but not rename over it (another user's file in a
  // sticky directory), the complete replacement is copied over PATH in its
  // place, once there is room for all of it. On failure gives up as
  // discard() does and returns false with the system's reason in *err.
  bool commit(std::string* err);

  // Gives up, for a failure or a process that is ending: the replacement
  // goes and PATH is as it was; a regular file written directly is left
  // empty once anything went to it, never half old and half new. Only
  // async-signal-safe calls, so a signal handler may call it; it may be
  // called again, or in the middle of write() or commit().
  void discard() noexcept;

 private:
  ReplacedFile(int fd, std::string target, std::string replacement, bool regular);

  // The complete replacement written over the target in its place, for a
  // target that it may not be renamed over. On failure returns false with
  // errno set; the target is then whole as it was, or else empty.
  bool copy_over_target();

  std::atomic<int> fd_;
  const std::string target_;       // the file that the replacement takes the place of
  const std::string replacement_;  // empty where PATH is written directly
  std::atomic<bool> regular_;      // a regular file written directly
  std::atomic<bool> replacement_there_;
  std::atomic<bool> written_{false};

  static_assert(std::atomic<int>::is_always_lock_free);
  static_assert(std::atomic<bool>::is_always_lock_free);
};
