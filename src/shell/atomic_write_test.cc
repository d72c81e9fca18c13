#include "shell/atomic_write.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "shell/error_wording.h"
#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using std::filesystem::path;
using testing::read_file;
using testing::TempDir;

struct stat stat_of(const path& p) {
  struct stat st{};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st;
}

std::vector<std::string> temp_files(const path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".tmp") names.push_back(e.path().filename());
  return names;
}

// The whole file in one read; the stream copy of read_file is slow for 5 MB under sanitizers.
std::string whole_file(const path& p) {
  std::string bytes(std::filesystem::file_size(p), '\0');
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  ssize_t got = fd < 0 ? -1 : ::read(fd, bytes.data(), bytes.size());
  if (fd >= 0) ::close(fd);
  bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return bytes;
}

// The temp name a write will use, given the counter value it takes.
path temp_name(const path& dir, std::string_view name, std::uint64_t counter) {
  return dir / ("." + std::string(name) + "." + std::to_string(::getpid()) + "." + std::to_string(counter) + ".tmp");
}

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(WriteFileAtomic, SameBytesTouchNothing) {
  TempDir dir;
  auto file = dir / "a.md";
  ASSERT_EQ(write_file_atomic(file, "hello"), true);
  // An old time makes a rewrite visible whatever the clock's resolution.
  timespec old_times[2] = {{1'000'000, 0}, {1'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old_times, 0), 0);
  auto before = stat_of(file);

  EXPECT_EQ(write_file_atomic(file, "hello"), false);
  auto after = stat_of(file);
  EXPECT_EQ(after.st_mtim.tv_sec, 1'000'000);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(write_file_atomic(file, "hellO"), true);
  EXPECT_EQ(read_file(file), "hellO");
}

TEST(WriteFileAtomic, ReplacesOnlyAFileStillHoldingWhatTheWriterRead) {
  const struct {
    const char* on_disk;  // nullptr: no file
    const char* replaces;
    bool written;
  } cases[] = {
      {"read\n", "read\n", true},
      {"read\r\nmore\r\n", "read\nmore\n", true},
      {"read\rmore", "read\nmore", true},
      {"read\n", "read", false},
      {"changed by another program\n", "read\n", false},
      {"", "read\n", false},
      {"read\n", "", false},
      {nullptr, "read\n", false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto file = dir / "a.md";
    if (c.on_disk) {
      ASSERT_EQ(write_file_atomic(file, c.on_disk), true);
    }
    auto got = write_file_atomic(file, "mine\n", {.replaces = c.replaces});
    EXPECT_EQ(got.has_value(), c.written) << c.replaces;
    if (c.written) EXPECT_EQ(read_file(file), "mine\n");
    else if (c.on_disk) {
      EXPECT_TRUE(is_changed_on_disk(got.error())) << got.error().text;
      EXPECT_EQ(read_file(file), c.on_disk);
    } else {
      EXPECT_EQ(got.error().code, ENOENT);
      EXPECT_FALSE(std::filesystem::exists(file));
    }
    EXPECT_TRUE(temp_files(dir.path()).empty()) << c.replaces;
  }
}

TEST(WriteFileAtomic, MakesMissingFoldersAndLeavesNoTemp) {
  TempDir dir;
  dir.mkdir("top");
  ASSERT_EQ(write_file_atomic(dir / "top/mid/low/a.md", "x"), true);
  EXPECT_EQ(read_file(dir / "top/mid/low/a.md"), "x");
  EXPECT_TRUE(temp_files(dir / "top/mid/low").empty());
}

TEST(WriteFileAtomic, KeepsModeAndOwner) {
  TempDir dir;
  for (mode_t mode : {0640, 0755, 0600}) {
    auto file = dir.write("m.sh", "old");
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    ASSERT_EQ(write_file_atomic(file, "new " + std::to_string(mode)), true);
    EXPECT_EQ(stat_of(file).st_mode & 07777, mode);
  }
  auto owned = dir.write("owned.md", "old");
  uid_t want_uid = ::geteuid();
  gid_t want_gid = ::getegid();
  if (::geteuid() == 0) {
    // Root can give a file away; the save must give it back to the same owner.
    ASSERT_EQ(::chown(owned.c_str(), 4321, 4321), 0);
    want_uid = want_gid = 4321;
  }
  ASSERT_EQ(write_file_atomic(owned, "new"), true);
  EXPECT_EQ(stat_of(owned).st_uid, want_uid);
  EXPECT_EQ(stat_of(owned).st_gid, want_gid);

  ScopedUmask mask(022);
  ASSERT_EQ(write_file_atomic(dir / "fresh.md", "x"), true);
  EXPECT_EQ(stat_of(dir / "fresh.md").st_mode & 07777, 0644);
  ASSERT_EQ(write_file_atomic(dir / "secret.json", "x", WriteOptions{.new_file_mode = 0600}), true);
  EXPECT_EQ(stat_of(dir / "secret.json").st_mode & 07777, 0600);
}

TEST(WriteFileAtomic, RefusesAReadOnlyFileBeforeMakingAnything) {
  TempDir dir;
  auto file = dir.write("a.md", "keep");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  auto counter = next_temp_counter();

  auto result = write_file_atomic(file, "lost");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, 0);
  EXPECT_EQ(result.error().text, "permission denied");
  EXPECT_EQ(describe_io_error(result.error(), file), "a.md is read-only or in use by another program.");
  EXPECT_EQ(read_file(file), "keep");
  EXPECT_TRUE(temp_files(dir.path()).empty());
  // Nothing was noted and no temp name was taken.
  EXPECT_FALSE(is_own_write(temp_name(dir.path(), "a.md", counter + 1)));
  EXPECT_EQ(next_temp_counter(), counter + 1);

  // A link to a read-only file is read-only too.
  std::filesystem::create_symlink(file, dir / "link.md");
  EXPECT_FALSE(write_file_atomic(dir / "link.md", "lost"));
}

TEST(WriteFileAtomic, NamesTempsAfterTheTargetWithConsecutiveCounters) {
  TempDir dir;
  auto first = next_temp_counter() + 1;
  ASSERT_EQ(write_file_atomic(dir / "a.md", "1"), true);
  ASSERT_EQ(write_file_atomic(dir / "b.md", "2"), true);
  ASSERT_EQ(write_file_atomic(dir / "caf\xE9.md", "3"), true);
  // Each temp was noted (and is now missing), so the table shows the names used.
  EXPECT_TRUE(is_own_write(temp_name(dir.path(), "a.md", first)));
  EXPECT_TRUE(is_own_write(temp_name(dir.path(), "b.md", first + 1)));
  EXPECT_TRUE(is_own_write(temp_name(dir.path(), "wexa-data", first + 2)));
  EXPECT_EQ(read_file(dir / "caf\xE9.md"), "3");
  // A name too long to carry the suffix still saves.
  std::string long_name(250, 'n');
  EXPECT_EQ(write_file_atomic(dir / long_name, "4"), true);
  EXPECT_EQ(read_file(dir / long_name), "4");
}

// A rewrite made from "old" lands only while the file still holds exactly "old"; whatever
// came in between (a save, one more byte, a removal) stays, and no temp file is left.
TEST(WriteFileAtomic, AReplaceIfUnchangedWritesOnlyOverTheTextItWasMadeFrom) {
  const struct {
    const char* meanwhile;  // what the file holds at the replace; nullptr: removed
    bool written;
    const char* after;  // nullptr: still missing
  } cases[] = {
      {"old", true, "new"},          {"odd", false, "odd"}, {"old!", false, "old!"},
      {"ol", false, "ol"},           {nullptr, false, nullptr},
      {"new", false, "new"},  // a save of the same bytes is still another writer's
  };
  for (const auto& c : cases) {
    TempDir dir;
    const path file = dir.write("n.md", "old");
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    auto prepared = prepare_atomic_write_at(folder, "n.md", file, "new");
    ASSERT_TRUE(prepared);
    if (c.meanwhile) dir.write("n.md", c.meanwhile);
    else std::filesystem::remove(file);
    auto done = finish_atomic_write_if_holds(*prepared, "old");
    ::close(folder);
    ASSERT_TRUE(done) << c.after;
    EXPECT_EQ(*done, c.written) << (c.meanwhile ? c.meanwhile : "removed");
    EXPECT_EQ(std::filesystem::exists(file), c.after != nullptr);
    if (c.after) {
      EXPECT_EQ(read_file(file), c.after);
    }
    EXPECT_EQ(temp_files(dir.path()), std::vector<std::string>{});
  }
  // A file that already held the new bytes needs no write, whatever it was made from.
  TempDir dir;
  const path file = dir.write("n.md", "new");
  const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  auto prepared = prepare_atomic_write_at(folder, "n.md", file, "new");
  ASSERT_TRUE(prepared);
  EXPECT_EQ(finish_atomic_write_if_holds(*prepared, "old"), true);
  ::close(folder);
  EXPECT_EQ(read_file(file), "new");
}

TEST(AtomicTempNames, KnowsExactlyTheNamesTheWriteMakes) {
  const struct {
    const char* name;
    pid_t writer;  // 0: not a temp name of ours
  } cases[] = {
      {".a.md.123.0.tmp", 123},     {".wexa-data.7.42.tmp", 7},   {".x.y.z.md.99.18446744073709551615.tmp", 99},
      {".a.md.tmp", 0},             {".a.md.12.tmp", 0},          {"a.md.12.3.tmp", 0},
      {"..12.3.tmp", 0},            {".a.md.12.3.TMP", 0},        {".a.md.1x.3.tmp", 0},
      {".a.md.12..tmp", 0},         {".a.md.0.3.tmp", 0},         {".a.md.99999999999.3.tmp", 0},
      {".a.md.12.3.tmp.bak", 0},    {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(atomic_temp_writer(c.name).value_or(0), c.writer) << c.name;
  EXPECT_TRUE(is_atomic_temp_path("blog/2024/.post.md.5.6.tmp"));
  EXPECT_FALSE(is_atomic_temp_path(".a.md.5.6.tmp/post.md"));
  // The name a real write uses is one of them.
  auto counter = next_temp_counter() + 1;
  EXPECT_EQ(atomic_temp_writer(temp_name("/v", "a.md", counter).filename().native()), ::getpid());
}

TEST(WriteFileAtomic, ReplacesASymlinkInsteadOfWritingThroughIt) {
  TempDir dir;
  auto target = dir.write("outside/target.md", "target");
  std::filesystem::create_symlink(target, dir / "link.md");
  ASSERT_EQ(write_file_atomic(dir / "link.md", "new"), true);
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "link.md"));
  EXPECT_EQ(read_file(dir / "link.md"), "new");
  EXPECT_EQ(read_file(target), "target");
}

TEST(WriteFileAtomic, FailsWholeWhenTheTargetCannotBeReplaced) {
  TempDir dir;
  dir.mkdir("a.md");  // a folder where the file should go
  auto result = write_file_atomic(dir / "a.md", "x");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, EISDIR);
  EXPECT_TRUE(temp_files(dir.path()).empty());
}

// The child rewrites one file over and over with two contents and reports each finished write;
// a kill at any moment of a write must leave exactly one of them.
TEST(WriteFileAtomic, AKillNeverLeavesAMixedFile) {
  TempDir dir;
  auto file = dir / "big.md";
  const std::string a(5 << 20, 'a');
  const std::string b(5 << 20, 'b');
  ASSERT_EQ(write_file_atomic(file, a), true);
  std::mt19937 random(12345);
  for (int round = 0; round < 50; ++round) {
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(done[0]);
      for (bool flip = false;; flip = !flip) {
        (void)write_file_atomic(file, flip ? a : b, WriteOptions{.record = false});
        (void)!::write(done[1], "w", 1);
      }
    }
    ::close(done[1]);
    // Let a few writes finish first so the kill lands anywhere in a later one.
    char c;
    for (int w = round % 2; w > 0; --w) ASSERT_EQ(::read(done[0], &c, 1), 1);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 120'000));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(done[0]);
    auto text = whole_file(file);
    ASSERT_TRUE(text == a || text == b) << "round " << round << ": " << text.size() << " bytes";
    // A killed writer leaves its dot-named temp behind.
    for (const auto& name : temp_files(dir.path())) std::filesystem::remove(dir / name);
  }
}

TEST(CreateFileAtomic, NeverReplacesAndNeverShowsAPartialFile) {
  TempDir dir;
  auto taken = dir.write("taken.png", "old");
  auto result = create_file_atomic(taken, "new");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, EEXIST);
  EXPECT_EQ(read_file(taken), "old");
  EXPECT_TRUE(temp_files(dir.path()).empty());
  EXPECT_FALSE(is_own_write(taken));  // someone else's file is not vouched for

  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling.png");
  EXPECT_EQ(create_file_atomic(dir / "dangling.png", "x").error().code, EEXIST);
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));

  ASSERT_TRUE(create_file_atomic(dir / "sub/new.png", "fresh"));
  EXPECT_EQ(read_file(dir / "sub/new.png"), "fresh");
  EXPECT_TRUE(is_own_write(dir / "sub/new.png"));

  const std::string big(5 << 20, 'z');
  std::mt19937 random(777);
  for (int round = 0; round < 20; ++round) {
    auto file = dir / "killed.png";
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      (void)create_file_atomic(file, big, WriteOptions{.record = false});
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30'000));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
      EXPECT_EQ(whole_file(file), big) << "round " << round;
    }
    std::filesystem::remove(file, ec);
    for (const auto& name : temp_files(dir.path())) std::filesystem::remove(dir / name);
  }
}

class OwnWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    now_ = std::chrono::steady_clock::now();
    set_own_write_clock([this] { return now_; });
  }
  void TearDown() override { set_own_write_clock(nullptr); }
  void advance(std::chrono::milliseconds by) { now_ += by; }

  std::chrono::steady_clock::time_point now_;
  TempDir dir_;
};

TEST_F(OwnWrites, VouchForAWriteForUnderFiveSeconds) {
  auto file = dir_ / "a.md";
  auto counter = next_temp_counter() + 1;
  ASSERT_EQ(write_file_atomic(file, "mine"), true);
  EXPECT_TRUE(is_own_write(file));
  EXPECT_TRUE(is_own_write(temp_name(dir_.path(), "a.md", counter)));  // noted, still missing

  advance(std::chrono::milliseconds(4999));
  EXPECT_TRUE(is_own_write(file));
  advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(is_own_write(file));

  // The next recording prunes the expired entry, which stays gone even for an earlier clock.
  note_own_write(dir_ / "other.md", file_state(dir_ / "other.md"));
  advance(std::chrono::milliseconds(-3000));
  EXPECT_FALSE(is_own_write(file));
}

TEST_F(OwnWrites, StopVouchingOnceAnotherProgramChangesTheFile) {
  auto file = dir_ / "a.md";
  ASSERT_EQ(write_file_atomic(file, "mine"), true);
  timespec other_time[2] = {{2'000'000, 0}, {2'000'000, 0}};  // as `touch -d` from outside
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), other_time, 0), 0);
  EXPECT_FALSE(is_own_write(file));

  auto grown = dir_ / "b.md";
  ASSERT_EQ(write_file_atomic(grown, "mine"), true);
  auto st = file_state(grown);
  dir_.write("b.md", "theirs, longer");
  timespec same_time[2] = {{0, UTIME_OMIT}, {0, static_cast<long>(*st.mtime_ns % 1'000'000'000)}};
  same_time[1].tv_sec = static_cast<time_t>(*st.mtime_ns / 1'000'000'000);
  ASSERT_EQ(::utimensat(AT_FDCWD, grown.c_str(), same_time, 0), 0);
  EXPECT_FALSE(is_own_write(grown));  // same time, other size
}

TEST_F(OwnWrites, NoRecordWritesAreLeftForTheWatcher) {
  auto file = dir_ / "a.md";
  ASSERT_EQ(write_file_atomic(file, "bulk", WriteOptions{.record = false}), true);
  EXPECT_FALSE(is_own_write(file));
  EXPECT_FALSE(is_own_write(dir_ / "never.md"));
}

TEST_F(OwnWrites, RenameNotedRecordsBothEnds) {
  auto from = dir_.write("Old.md", "x");
  auto to = dir_ / "old.md";
  ASSERT_TRUE(rename_noted(from, to));
  EXPECT_TRUE(is_own_write(from));
  EXPECT_TRUE(is_own_write(to));
  EXPECT_EQ(file_state(from).kind, FileState::Kind::Missing);
  EXPECT_EQ(file_state(dir_.path()).kind, FileState::Kind::Folder);
  auto missing = rename_noted(dir_ / "gone.md", to);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
}

TEST_F(OwnWrites, RenameNotedNoReplaceNeverTakesAName) {
  auto from = dir_.write("a.md", "mine");
  auto taken = dir_.write("b.md", "theirs");
  auto refused = rename_noted_noreplace(from, taken);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, EEXIST);
  EXPECT_EQ(read_file(from), "mine");
  EXPECT_EQ(read_file(taken), "theirs");
  EXPECT_FALSE(is_own_write(taken));  // their file: a later change of it is theirs to report

  auto folder = dir_.mkdir("f");
  dir_.write("f/x.md", "x");
  ASSERT_TRUE(rename_noted_noreplace(folder, dir_ / "g"));
  EXPECT_EQ(read_file(dir_ / "g/x.md"), "x");
  EXPECT_TRUE(is_own_write(folder));
  EXPECT_TRUE(is_own_write(dir_ / "g"));
  dir_.mkdir("h");
  EXPECT_EQ(rename_noted_noreplace(dir_ / "g", dir_ / "h").error().code, EEXIST);  // even an empty folder
  ASSERT_TRUE(rename_noted_noreplace(from, dir_ / "c.md"));
  EXPECT_EQ(read_file(dir_ / "c.md"), "mine");
}

}  // namespace
}  // namespace wexa
