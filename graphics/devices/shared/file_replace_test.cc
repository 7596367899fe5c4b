/*
 * Checks replacement_name, follow_links and ReplacedFile against a real file system. The Replace
 * tests work in a TempDir: most open a name, write to it, then commit or discard, and compare both
 * the content and the names left in the directory, so that a forgotten replacement shows up as an
 * extra entry. Cases that need a size limit, another user or a process that a signal could end run
 * through in_child and report back by exit status and stderr. The tests lean on Linux names such
 * as /proc/self/fd and /dev/full, and compare the system's reasons word for word.
 */
#include "file_replace.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "subprocess.h"
#include "graphics/testing/write_fixture.h"

namespace {

using Names = std::vector<std::string>;

// At 38 bytes this is longer than kNew with its 13, so a file written over but not cut would still
// end in 25 old bytes and fail the comparison.
const std::string kOld = "the old picture, which must stay whole";
const std::string kNew = "a new picture";

// Asks lstat, so a symbolic link is reported as itself and not as the file it leads to; the test
// that a link stays a link depends on this. A failure marks the test as failed but still returns,
// with a zeroed struct.
struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(ReplacementName, HiddenBesideTheTarget) {
  struct Case {
    std::string target;
    std::string before_letters;
  };
  const Case cases[] = {
      {"p.png", ".p.png."},
      {"dir/sub/p.png", "dir/sub/.p.png."},
      {"/p.png", "/.p.png."},
      {"/tmp/.hidden", "/tmp/..hidden."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string name = replacement_name(c.target, 7);
    // Fatal, because the substr from that position below would throw on a shorter name.
    ASSERT_EQ(name.size(), c.before_letters.size() + 6);
    EXPECT_EQ(name.substr(0, c.before_letters.size()), c.before_letters);
    for (char letter : name.substr(c.before_letters.size()))
      EXPECT_TRUE(std::isdigit(letter) || std::islower(letter)) << name;
  }
}

// A base of NAME_MAX bytes (255 on Linux) leaves no room for the two dots and six letters, so 8 of
// its bytes must go: 1 + 247 + 1 + 6 = 255. The limit is on one path component, hence the 4 bytes
// of "dir/" on top.
TEST(ReplacementName, ALongNameIsCutToFitAFileName) {
  const std::string base(NAME_MAX, 'n');
  const std::string name = replacement_name("dir/" + base, 1);
  EXPECT_EQ(name.substr(0, 5), "dir/.");
  EXPECT_EQ(name.size(), 4 + size_t{NAME_MAX});
}

TEST(ReplacementName, TagsGiveUnlikeNames) {
  EXPECT_EQ(replacement_name("p", 42), replacement_name("p", 42));
  std::set<std::string> names;
  for (uint64_t tag = 0; tag < 1000; ++tag)
    names.insert(replacement_name("p", tag));
  // The set drops duplicates, so a full count means that no two of these consecutive tags share a
  // name.
  EXPECT_EQ(names.size(), 1000u);
}

// Its open and write hide the system calls of the same names inside the tests, which is why those
// say ::open when they want a plain descriptor.
class Replace : public ::testing::Test {
 protected:
  std::string path(const std::string& name = "p.png") const { return dir.file(name); }

  // Opens `name` and expects it ready.
  std::unique_ptr<ReplacedFile> open(const std::string& name) {
    std::unique_ptr<ReplacedFile> file = ReplacedFile::open(name, &reason);
    // The ASSERT macros work only in functions that return void, so a null result is merely noted
    // here; a test that goes on to use the file has to check the pointer itself.
    EXPECT_TRUE(file) << reason;
    return file;
  }
  bool write(ReplacedFile& file, const std::string& bytes) {
    return file.write(bytes.data(), bytes.size(), &reason);
  }

  TempDir dir;
  std::string reason;
};

TEST_F(Replace, FollowLinksFindsTheFileALinkLeadsTo) {
  dir.write("real.png", kOld);
  ASSERT_EQ(symlink("real.png", path("relative").c_str()), 0);
  // Two links to pass: this one leads to "relative", which leads on to real.png.
  ASSERT_EQ(symlink(path("relative").c_str(), path("absolute").c_str()), 0);
  ASSERT_EQ(mkdir(path("sub").c_str(), 0777), 0);
  ASSERT_EQ(symlink("../real.png", path("sub/up").c_str()), 0);
  ASSERT_EQ(symlink("nothing-yet.png", path("dangling").c_str()), 0);
  // A link to itself has no end to find; the name is expected back as it was given, not a hang.
  ASSERT_EQ(symlink("loop", path("loop").c_str()), 0);
  struct Case {
    std::string path;
    std::string name;
  };
  // A link's relative text counts from the directory that holds the link, and its ".." is kept,
  // not folded: "../real.png" in sub gives sub/../real.png. Folding it as text would go astray
  // where sub is itself a link. A missing file, whether linked to or named outright, still gets a
  // name, since it may be about to be made.
  const Case cases[] = {
      {path("real.png"), path("real.png")},
      {path("relative"), dir.path() + "/real.png"},
      {path("absolute"), dir.path() + "/real.png"},
      {path("sub/up"), dir.path() + "/sub/../real.png"},
      {path("dangling"), dir.path() + "/nothing-yet.png"},
      {path("absent.png"), path("absent.png")},
      {path("loop"), path("loop")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const LinkEnd end = follow_links(c.path);
    EXPECT_EQ(end.name, c.name);
    EXPECT_FALSE(end.open_file);
  }
}

TEST_F(Replace, FollowLinksKnowsTheLinksOfOpenFiles) {
  // An ordinary name in an ordinary directory that reaches the open file only through further
  // links, so the answer has to come from the whole chain and not from how the given name begins.
  ASSERT_EQ(symlink("/dev/stdout", path("out").c_str()), 0);
  for (const std::string& name : {std::string("/dev/stdout"), std::string("/dev/fd/2"),
                                  std::string("/proc/self/fd/1"), path("out")}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(follow_links(name).open_file);
  }
}

TEST_F(Replace, ANewNameAppearsOnlyWhenComplete) {
  std::unique_ptr<ReplacedFile> file = open(path());
  ASSERT_TRUE(file);
  ASSERT_TRUE(write(*file, kNew)) << reason;
  // Meanwhile only the replacement is there, hidden.
  const Names during = names_in(dir.path());
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0].substr(0, 7), ".p.png.");
  ASSERT_TRUE(file->commit(&reason)) << reason;
  EXPECT_EQ(names_in(dir.path()), Names{"p.png"});
  EXPECT_EQ(dir.read("p.png"), kNew);
  file->discard();  // after the commit, nothing to give up
  EXPECT_EQ(dir.read("p.png"), kNew);
}

TEST_F(Replace, ANewFileGetsWhatTheUmaskLeaves) {
  // The expected modes are 0666 less the mask: 0644 for 022, 0600 for 077 and 0664 for 002.
  for (mode_t mask : {022, 077, 002}) {
    SCOPED_TRACE(mask);
    // Each round needs a new name, since an existing file would pass on its own permissions
    // instead.
    std::remove(path().c_str());
    const mode_t before = umask(mask);
    std::unique_ptr<ReplacedFile> file = ReplacedFile::open(path(), &reason);
    // The mask belongs to the whole process, so it is put back before any check can leave the
    // test. The commit thus runs under the old mask, and the mode must still follow the one in
    // force at open.
    umask(before);
    ASSERT_TRUE(file) << reason;
    ASSERT_TRUE(write(*file, kNew) && file->commit(&reason)) << reason;
    EXPECT_EQ(stat_of(path()).st_mode & 07777, 0666 & ~mask);
  }
}

TEST_F(Replace, TheOldFileStaysWholeUntilTheNewOneIs) {
  dir.write("p.png", kOld);
  std::unique_ptr<ReplacedFile> file = open(path());
  ASSERT_TRUE(file);
  EXPECT_EQ(dir.read("p.png"), kOld);
  ASSERT_TRUE(write(*file, kNew)) << reason;
  EXPECT_EQ(dir.read("p.png"), kOld);
  ASSERT_TRUE(file->commit(&reason)) << reason;
  EXPECT_EQ(dir.read("p.png"), kNew);  // nothing of the longer old file after it
  EXPECT_EQ(names_in(dir.path()), Names{"p.png"});
}

TEST_F(Replace, GivingUpLeavesTheOldFileAsItWas) {
  dir.write("p.png", kOld);
  {
    std::unique_ptr<ReplacedFile> file = open(path());
    ASSERT_TRUE(file && write(*file, kNew)) << reason;
    // The replacement must be gone right after this call, not only once the object is destroyed.
    // The destructor at the end of the block then gives up a third time.
    file->discard();
    EXPECT_EQ(names_in(dir.path()), Names{"p.png"});
    file->discard();  // again: nothing more to do
  }
  {
    // Left without a commit, it gives up by itself.
    std::unique_ptr<ReplacedFile> file = open(path());
    ASSERT_TRUE(file && write(*file, kNew)) << reason;
  }
  EXPECT_EQ(dir.read("p.png"), kOld);
  EXPECT_EQ(names_in(dir.path()), Names{"p.png"});
  // A new name gets nothing at all.
  open(path("new.png"));
  EXPECT_EQ(names_in(dir.path()), Names{"p.png"});
}

TEST_F(Replace, PermissionsAreKept) {
  // 02750 carries the set-group-ID bit, which a change of owner can clear, so it survives only if
  // the mode is set after the owner.
  for (mode_t mode : {0600, 0640, 0755, 0444, 02750}) {
    SCOPED_TRACE(mode);
    dir.write("p.png", kOld);
    ASSERT_EQ(chmod(path().c_str(), mode), 0);
    if (access(path().c_str(), W_OK) != 0)
      continue;  // not writable by this user: see RefusesWhatCanNotBeWritten
    std::unique_ptr<ReplacedFile> file = open(path());
    ASSERT_TRUE(file && write(*file, kNew) && file->commit(&reason)) << reason;
    EXPECT_EQ(dir.read("p.png"), kNew);
    EXPECT_EQ(stat_of(path()).st_mode & 07777, mode);
    ASSERT_EQ(chmod(path().c_str(), 0644), 0);
  }
}

TEST_F(Replace, ALinkStaysALinkAndItsFileIsReplaced) {
  dir.write("real.png", kOld);
  // A mode unlike the usual 0644, so that finding it again shows it was taken from real.png.
  ASSERT_EQ(chmod(path("real.png").c_str(), 0640), 0);
  ASSERT_EQ(symlink("real.png", path("p.png").c_str()), 0);
  std::unique_ptr<ReplacedFile> file = open(path());
  ASSERT_TRUE(file && write(*file, kNew) && file->commit(&reason)) << reason;
  EXPECT_TRUE(S_ISLNK(stat_of(path()).st_mode));
  EXPECT_EQ(dir.read("real.png"), kNew);
  EXPECT_EQ(stat_of(path("real.png")).st_mode & 07777, 0640u);
  EXPECT_EQ(names_in(dir.path()), (Names{"p.png", "real.png"}));
}

TEST_F(Replace, RefusesWhatCanNotBeWrittenAndChangesNothing) {
  dir.write("kept.png", kOld);
  ASSERT_EQ(mkdir(path("sub").c_str(), 0777), 0);
  struct Case {
    std::string path;
    const char* reason;
  };
  // Each path fails in its own way: a missing directory, a directory itself, a trailing slash on a
  // name that does not exist, a regular file used as a directory, an empty name, and a descriptor
  // number taken to be not open.
  const Case cases[] = {
      {path("no/such/dir/p.png"), "No such file or directory"},
      {path("sub"), "Is a directory"},
      {path("new/"), "Is a directory"},
      {path("kept.png/p.png"), "Not a directory"},
      {"", "No such file or directory"},
      {"/dev/fd/999", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ReplacedFile::open(c.path, &reason), nullptr);
    EXPECT_EQ(reason, c.reason);
  }
  // A file this user may not write stays so, though its directory would
  // take a new file in its place.
  ASSERT_EQ(chmod(path("kept.png").c_str(), 0444), 0);
  // Root passes this check whatever the mode, so the refusal is tested only for a user whom 0444
  // binds.
  if (access(path("kept.png").c_str(), W_OK) != 0) {
    EXPECT_EQ(ReplacedFile::open(path("kept.png"), &reason), nullptr);
    EXPECT_EQ(reason, "Permission denied");
  }
  EXPECT_EQ(dir.read("kept.png"), kOld);
  EXPECT_EQ(names_in(dir.path()), (Names{"kept.png", "sub"}));
}

// A write that goes past the file size limit fails with the system's reason
// and ends nothing; the old file is whole and the replacement gone.
TEST_F(Replace, FileSizeLimitIsAFailedWrite) {
  dir.write("p.png", kOld);
  const std::string big(64 << 10, 'b');
  const ChildResult child = in_child(
      [&] {
        std::unique_ptr<ReplacedFile> file = ReplacedFile::open(path(), &reason);
        // A write that succeeds is the failure here: 64 KiB must not fit under the limit of 4096
        // bytes. Status 2 keeps that apart from the expected 1.
        if (!file || write(*file, big))
          return 2;
        // What the child stores in `reason` stays in the child's memory, so the text travels by
        // stderr.
        std::fputs(reason.c_str(), stderr);
        file->discard();
        return 1;
      },
      4096);
  EXPECT_EQ(child.status, 1);
  EXPECT_EQ(child.err, "File too large");
  EXPECT_EQ(dir.read("p.png"), kOld);
  EXPECT_EQ(names_in(dir.path()), Names{"p.png"});
}

TEST_F(Replace, APipeWithoutReaderIsAFailedWrite) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // Closed before the child starts, so that it inherits no read end; with one still open anywhere,
  // the write would succeed.
  close(ends[0]);
  const std::string name = "/dev/fd/" + std::to_string(ends[1]);
  const ChildResult child = in_child([&] {
    std::unique_ptr<ReplacedFile> file = ReplacedFile::open(name, &reason);
    if (!file || write(*file, kNew))
      return 2;
    std::fputs(reason.c_str(), stderr);
    // And SIGPIPE is as it was before the write.
    struct sigaction now {};
    sigaction(SIGPIPE, nullptr, &now);
    // Status 3 tells a signal action left changed from a write that did not fail, which is 2.
    return now.sa_handler == SIG_DFL ? 1 : 3;
  });
  close(ends[1]);
  EXPECT_EQ(child.status, 1);
  EXPECT_EQ(child.err, "Broken pipe");
  EXPECT_EQ(names_in(dir.path()), Names{});
}

// A file this user may write, in a directory where it may not make one:
// written over in its place, and cut to what was written.
TEST_F(Replace, AWritableFileInAClosedDirectoryIsWrittenOver) {
  // The child may become another user, who needs search permission here to reach closed/p.png.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(mkdir(path("closed").c_str(), 0755), 0);
  dir.write("closed/p.png", kOld);
  ASSERT_EQ(chmod(path("closed/p.png").c_str(), 0666), 0);
  // Closed only now, as the file had to be made in it first.
  ASSERT_EQ(chmod(path("closed").c_str(), 0555), 0);
  const ChildResult child = in_child([&] {
    // As root, the directory's permissions bind only another user.
    if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0)
      return 4;
    // access() goes by the real user ID, which is why setresuid above changes all three IDs and
    // not only the effective one.
    if (access(path("closed").c_str(), W_OK) == 0)
      return 3;
    std::unique_ptr<ReplacedFile> file = ReplacedFile::open(path("closed/p.png"), &reason);
    if (!file || !write(*file, kNew) || !file->commit(&reason)) {
      std::fputs(reason.c_str(), stderr);
      return 1;
    }
    return 0;
  });
  EXPECT_EQ(child.status, 0) << child.err;
  EXPECT_EQ(dir.read("closed/p.png"), kNew);
  EXPECT_EQ(names_in(path("closed")), Names{"p.png"});
  ASSERT_EQ(chmod(path("closed").c_str(), 0755), 0);  // for the clean-up
}

// Another user's file that this user may write, in a directory where anyone
// may make files but rename only their own (the sticky bit, as on /tmp):
// the rename over it is refused, so the picture is written over the file in
// its place, and every hard link to the file sees it. Short of room for the
// whole picture, the old file stays whole.
TEST_F(Replace, AnotherUsersFileInAStickyDirectoryIsWrittenOver) {
  ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
  const std::string big(64 << 10, 'b');
  struct Case {
    const char* what;
    const std::string& picture;
    rlim_t file_limit;  // at the commit
    int status;
    std::string err;
    const std::string& left;
  };
  const Case cases[] = {
      {"room", kNew, RLIM_INFINITY, 0, "", kNew},
      {"no room", big, 4096, 1, "File too large", kOld},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("p.png", kOld);
    ASSERT_EQ(chmod(path().c_str(), 0666), 0);
    // link() fails on a name that exists, and the round before left one.
    std::remove(path("link.png").c_str());
    ASSERT_EQ(link(path().c_str(), path("link.png").c_str()), 0);
    const ino_t inode = stat_of(path()).st_ino;
    const ChildResult child = in_child([&] {
      // As root, the sticky bit binds only another user.
      if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0)
        return 4;
      if (stat_of(path()).st_uid == geteuid())
        return 3;
      std::unique_ptr<ReplacedFile> file = ReplacedFile::open(path(), &reason);
      if (!file || !write(*file, c.picture))
        return 2;
      // Set only after the write, so the 64 KiB replacement is already complete and the limit of
      // 4096 bytes is met first by the copy in commit(). The old file must then not have been
      // touched.
      const rlimit limit{c.file_limit, c.file_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 5;
      if (!file->commit(&reason)) {
        std::fputs(reason.c_str(), stderr);
        return 1;
      }
      return 0;
    });
    EXPECT_EQ(child.status, c.status) << child.err;
    EXPECT_EQ(child.err, c.err);
    EXPECT_EQ(dir.read("p.png"), c.left);
    EXPECT_EQ(dir.read("link.png"), c.left);
    // The same inode shows that the file was written in its place; a rename would have brought in
    // the replacement's.
    EXPECT_EQ(stat_of(path()).st_ino, inode);
    EXPECT_EQ(stat_of(path()).st_mode & 07777, 0666u);
    EXPECT_EQ(names_in(dir.path()), (Names{"link.png", "p.png"}));  // no replacement left
  }
  ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
}

TEST_F(Replace, AFifoIsWrittenDirectly) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  // O_NONBLOCK lets this open return with no writer there yet. With a reader present, opening the
  // FIFO for writing does not wait either, so one thread can hold both ends; the 13 bytes fit in
  // the pipe's buffer.
  const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::unique_ptr<ReplacedFile> file = open(path("fifo"));
  ASSERT_TRUE(file && write(*file, kNew) && file->commit(&reason)) << reason;
  char got[64];
  EXPECT_EQ(read(reader, got, sizeof got), static_cast<ssize_t>(kNew.size()));
  EXPECT_EQ(std::string(got, kNew.size()), kNew);
  close(reader);
  EXPECT_TRUE(S_ISFIFO(stat_of(path("fifo")).st_mode));
  EXPECT_EQ(names_in(dir.path()), Names{"fifo"});
}

// /dev/fd/N names a file that is open already: that file is written, not
// one put in its place, and cut to what was written.
TEST_F(Replace, AnOpenFileIsWrittenDirectly) {
  dir.write("p.png", kOld);
  const int fd = ::open(path().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Noted before the write, to show afterwards that no other file took this one's place.
  const ino_t inode = stat_of(path()).st_ino;
  std::unique_ptr<ReplacedFile> file = open("/dev/fd/" + std::to_string(fd));
  ASSERT_TRUE(file && write(*file, kNew) && file->commit(&reason)) << reason;
  close(fd);
  EXPECT_EQ(stat_of(path()).st_ino, inode);
  EXPECT_EQ(dir.read("p.png"), kNew);
  EXPECT_EQ(names_in(dir.path()), Names{"p.png"});
}

TEST_F(Replace, AFailedDirectWriteLeavesARegularFileEmpty) {
  dir.write("p.png", kOld);
  const int fd = ::open(path().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::unique_ptr<ReplacedFile> file = open("/dev/fd/" + std::to_string(fd));
  // From here /dev/fd/N no longer leads to the file, so the write and the emptying have to go
  // through the descriptor that ReplacedFile holds itself.
  close(fd);
  ASSERT_TRUE(file && write(*file, kNew)) << reason;
  file->discard();
  // Without the emptying, 13 new bytes would stand before the last 25 of the old picture.
  EXPECT_EQ(dir.read("p.png"), "");
}

TEST_F(Replace, AFullDeviceGivesTheSystemsReason) {
  std::unique_ptr<ReplacedFile> file = open("/dev/full");
  ASSERT_TRUE(file);
  EXPECT_FALSE(write(*file, kNew));
  EXPECT_EQ(reason, "No space left on device");
  file->discard();
  struct stat st {};
  // Giving up must neither remove the device nor put a regular file in its place.
  EXPECT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

}  // namespace
