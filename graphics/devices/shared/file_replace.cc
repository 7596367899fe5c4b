#include "file_replace.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "graphics/tty/signal_setting.h"

namespace {

// SIGPIPE and SIGXFSZ ignored for as long as it lives, the program's own
// dispositions back after: a write that fails says so.
struct QuietWrites {
  SignalSetting pipe{SIGPIPE, SIG_IGN};
  SignalSetting size{SIGXFSZ, SIG_IGN};
};

// The directory a name is in, as a path to open.
std::string directory_of(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// A tag that no other run, nor an earlier attempt of this one, is likely to
// have taken.
uint64_t fresh_tag() {
  static std::atomic<uint64_t> count{0};
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64_t>(getpid()) << 40 ^ static_cast<uint64_t>(now.tv_sec) << 30 ^
         static_cast<uint64_t>(now.tv_nsec) ^ count.fetch_add(1) << 50;
}

// The replacement takes the old file's owner where this process may give it
// (as root), else at least its group, and then its permissions: as far as
// the file system keeps them, since one that keeps none refuses to change
// them but gives every file the same.
void take_owner_and_mode(int fd, const std::string& target) {
  struct stat old {};
  if (stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode))
    return;
  if (fchown(fd, old.st_uid, old.st_gid) != 0)
    (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  (void)!fchmod(fd, old.st_mode & 07777);
}

}  // namespace

bool write_all(int fd, const void* bytes, size_t size, std::string* err) {
  QuietWrites quiet;
  const auto* next = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    ssize_t n = ::write(fd, next, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      *err = n < 0 ? std::strerror(errno) : "nothing written";
      return false;
    }
    next += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string replacement_name(const std::string& target, uint64_t tag) {
  const size_t slash = target.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  // Mixed, so that tags a step apart give unlike names.
  tag ^= tag >> 33;
  tag *= 0xFF51AFD7ED558CCDull;
  tag ^= tag >> 33;
  char letters[7] = {};
  for (int i = 0; i < 6; ++i, tag /= 36)
    letters[i] = "0123456789abcdefghijklmnopqrstuvwxyz"[tag % 36];
  constexpr size_t kRoom = NAME_MAX - 2 - 6;  // the two dots and the letters
  return target.substr(0, start) + "." + target.substr(start, kRoom) + "." + letters;
}

LinkEnd follow_links(const std::string& path) {
  LinkEnd end{path};
  // As many links as the system follows itself; past that, opening the
  // name says why.
  for (int hops = 0; hops < 40; ++hops) {
    struct statfs fs {};
    if (statfs(directory_of(end.name).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
      end.open_file = true;
      return end;
    }
    struct stat st {};
    if (lstat(end.name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return end;
    char link[PATH_MAX];
    const ssize_t n = readlink(end.name.c_str(), link, sizeof link);
    if (n <= 0 || static_cast<size_t>(n) == sizeof link)
      return end;
    const std::string to(link, static_cast<size_t>(n));
    const size_t slash = end.name.rfind('/');
    end.name = to[0] == '/' || slash == std::string::npos ? to : end.name.substr(0, slash + 1) + to;
  }
  return end;
}

std::unique_ptr<ReplacedFile> ReplacedFile::open(const std::string& path, std::string* err) {
  const LinkEnd end = follow_links(path);
  // An existing file is opened as it stands, never truncated: to learn
  // what it is, and that this process may write it.
  int fd = ::open(end.name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && fstat(fd, &st) != 0) {
    *err = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  if (fd >= 0 && (end.open_file || !S_ISREG(st.st_mode)))
    return std::unique_ptr<ReplacedFile>(new ReplacedFile(fd, path, "", S_ISREG(st.st_mode)));
  const bool existed = fd >= 0;
  if (existed) {
    ::close(fd);
  } else if (errno != ENOENT || end.open_file) {
    *err = std::strerror(errno);
    return nullptr;
  }
  if (end.name.empty() || end.name.back() == '/') {
    *err = std::strerror(end.name.empty() ? ENOENT : EISDIR);
    return nullptr;
  }

  // The replacement starts with no more access than the old file gives (a
  // new one, what any new file gets here), so that a partial picture is
  // never open to more readers than the old one was.
  const mode_t mode = existed ? (st.st_mode & 0666) : 0666;
  std::string replacement;
  int out = -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    replacement = replacement_name(end.name, fresh_tag());
    out = ::open(replacement.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
    if (out >= 0 || errno != EEXIST)
      break;
  }
  // A file that this process may write in a directory where it may not
  // make one is written over in its place, as the only way left to it.
  if (out < 0 && existed && (errno == EACCES || errno == EPERM)) {
    out = ::open(end.name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (out >= 0)
      return std::unique_ptr<ReplacedFile>(new ReplacedFile(out, path, "", true));
  }
  if (out < 0) {
    *err = std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<ReplacedFile>(new ReplacedFile(out, end.name, replacement, false));
}

ReplacedFile::ReplacedFile(int fd, std::string target, std::string replacement, bool regular)
    : fd_(fd),
      target_(std::move(target)),
      replacement_(std::move(replacement)),
      regular_(regular),
      replacement_there_(!replacement_.empty()) {}

ReplacedFile::~ReplacedFile() { discard(); }

bool ReplacedFile::write(const void* bytes, size_t size, std::string* err) {
  written_.store(true);
  return write_all(fd_.load(), bytes, size, err);
}

bool ReplacedFile::commit(std::string* err) {
  auto fail = [&] {
    *err = std::strerror(errno);
    discard();
    return false;
  };
  const int fd = fd_.load();
  if (fd < 0) {
    errno = EBADF;
    return fail();
  }
  if (replacement_.empty()) {
    // What the file held beyond the picture goes.
    const off_t length = regular_.load() ? lseek(fd, 0, SEEK_CUR) : 0;
    if (regular_.load() && (length < 0 || ftruncate(fd, length) != 0))
      return fail();
  } else {
    // No fsync before the rename: it took from 4 to 30 ms a picture here,
    // more than the rest of a small grid's run, and what it guards against
    // is the machine's crash, not the run's; ext4 and btrfs write out a
    // file renamed over another before the rename by themselves.
    take_owner_and_mode(fd, target_);
  }
  // Closed here, with its result looked at: some file systems report a
  // failed write only at the close.
  fd_.store(-1);
  if (::close(fd) != 0)
    return fail();
  if (!replacement_.empty()) {
    if (rename(replacement_.c_str(), target_.c_str()) != 0) {
      // Another user's file in a directory that lets each user rename
      // only their own files (the sticky bit, as on /tmp): written over in
      // its place instead, as this process may write it.
      if ((errno != EPERM && errno != EACCES) || !copy_over_target())
        return fail();
      unlink(replacement_.c_str());
    }
    replacement_there_.store(false);
  }
  return true;
}

namespace {

// Closes `in` and `out` (where it is one, not -1), with errno as it was.
void close_keeping_errno(int in, int out) {
  const int error = errno;
  ::close(in);
  if (out >= 0)
    ::close(out);
  errno = error;
}

// What is left of `in` written to `out`, `length` counting the bytes;
// false with errno set where a read or a write fails.
bool copy_all(int in, int out, off_t& length) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n == 0)
      return true;
    std::string reason;
    if (n > 0) {
      errno = 0;
      if (write_all(out, buffer, static_cast<size_t>(n), &reason)) {
        length += n;
        continue;
      }
    }
    if (errno == 0)
      errno = EIO;
    return false;
  }
}

}  // namespace

bool ReplacedFile::copy_over_target() {
  // The replacement is this process's own and about to go: readable to it
  // whatever permissions it took from the old file.
  (void)!chmod(replacement_.c_str(), S_IRUSR);
  const int in = ::open(replacement_.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (in < 0)
    return false;
  // Opened as it stands, as the old file was at the start.
  const int out = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  struct stat picture {};
  struct stat old {};
  bool ready = out >= 0 && fstat(in, &picture) == 0 && fstat(out, &old) == 0;
  if (ready && !S_ISREG(old.st_mode)) {
    errno = EPERM;  // no longer the file it was: nothing to write over
    ready = false;
  }
  if (!ready) {
    close_keeping_errno(in, out);
    return false;
  }
  QuietWrites quiet;  // a size limit is a failure to report, as for a write
  // Room for the whole picture first, where the file system can promise
  // it: short of it, the old file stays whole rather than half written.
  if (picture.st_size > 0 && fallocate(out, 0, 0, picture.st_size) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    const int error = errno;
    (void)!ftruncate(out, old.st_size);  // whatever the attempt added goes
    errno = error;
    close_keeping_errno(in, out);
    return false;
  }
  // From here a failure, or a signal's discard(), leaves the file empty, as
  // a file written directly: never half old and half new.
  written_.store(true);
  regular_.store(true);
  fd_.store(out);
  off_t length = 0;
  const bool copied = copy_all(in, out, length);
  close_keeping_errno(in, -1);
  if (!copied)
    return false;
  if (ftruncate(out, length) != 0)
    return false;
  fd_.store(-1);
  return ::close(out) == 0;
}

void ReplacedFile::discard() noexcept {
  const int fd = fd_.exchange(-1);
  if (fd >= 0) {
    if (regular_.load() && written_.load())
      (void)!ftruncate(fd, 0);
    ::close(fd);
  }
  if (replacement_there_.exchange(false))
    unlink(replacement_.c_str());
}
