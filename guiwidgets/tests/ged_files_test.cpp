// The editor's text model and files: loading by mode, the long lines split, the
// lines saved byte for byte through a file renamed over the old one, the saves
// that must not happen or must fail cleanly, and the tab stops.
#include "guiwidgets/tests/editor_world.h"

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <functional>

#include "runtime/plist.h"

namespace {
using edtest::Editor;

using EditorFiles = Editor;

TEST_F(EditorFiles, ALongLineLoadsAsTwoAndSavingEndsEveryLine) {
  const std::string path = file("long.txt");
  write_file(path, std::string(2000, 'a') + "\nlast");
  ASSERT_TRUE(open({}, 2, path.c_str()));
  ASSERT_EQ(text(), (std::vector<std::string>{std::string(1023, 'a'), std::string(977, 'a'), "last"}));
  edadd_char(w, 'x');
  EXPECT_EQ(ed_save(&w->header), -1);
  EXPECT_EQ(read_file(path), "x" + std::string(1023, 'a') + "\n" + std::string(977, 'a') + "\nlast\n");
  EXPECT_EQ(w->state & ED_MODIFIED, 0);
  EXPECT_EQ(testhooks::texts(), std::vector<std::string>{});
}

TEST_F(EditorFiles, AnEmptyFileIsOneEmptyLineSavedAsOneNewlineOnceModified) {
  const std::string path = file("empty.txt");
  write_file(path, "");
  ASSERT_TRUE(open({}, 2, path.c_str()));
  EXPECT_EQ(text(), std::vector<std::string>{""});
  EXPECT_EQ(ed_save(&w->header), -1);
  EXPECT_EQ(read_file(path), "");
  edadd_char(w, 'q');
  edbackspace(&w->header);
  EXPECT_EQ(ed_is_dirty(w), -1);
  EXPECT_EQ(ed_save(&w->header), -1);
  EXPECT_EQ(read_file(path), "\n");
  EXPECT_EQ(ed_is_dirty(w), 0);
}

TEST_F(EditorFiles, AnUnmodifiedSaveWritesNothingEvenWhenTheFileIsGone) {
  const std::string path = file("gone.txt");
  write_file(path, "one\n");
  ASSERT_TRUE(open({}, 2, path.c_str()));
  ASSERT_EQ(::unlink(path.c_str()), 0);
  EXPECT_EQ(ed_save(&w->header), -1);
  EXPECT_FALSE(exists(path));
}

TEST_F(EditorFiles, ModeOneLeavesAFileAloneUntilTheTextIsSaved) {
  const std::string path = file("keep.txt");
  write_file(path, "precious\n");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  struct stat before;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ASSERT_TRUE(open({}, 1, path.c_str()));
  EXPECT_EQ(text(), std::vector<std::string>{""});
  EXPECT_EQ(read_file(path), "precious\n");
  // Abandoned: nothing to ask, nothing written.
  send_msg(GM_ABORT, &w->header, &w->header, 0, 0);
  flush();
  EXPECT_EQ(read_file(path), "precious\n");
  // Saved: a new file renamed over the old one, with its mode.
  ASSERT_TRUE(open({}, 1, path.c_str()));
  for (char c : std::string("new")) edadd_char(w, c);
  EXPECT_EQ(ed_save(&w->header), -1);
  EXPECT_EQ(read_file(path), "new\n");
  struct stat after;
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(strays(), std::vector<std::string>{"keep.txt"});
  // A missing file is made empty at once.
  const std::string fresh = file("fresh.txt");
  ASSERT_TRUE(open({}, 1, fresh.c_str()));
  EXPECT_TRUE(exists(fresh));
  EXPECT_EQ(read_file(fresh), "");
  EXPECT_EQ(testhooks::texts(), std::vector<std::string>{});
}

TEST_F(EditorFiles, ModeTwoOffersToCreateAMissingFile) {
  const std::string path = file("new.txt");
  answer(false);
  EXPECT_FALSE(open({"kept"}, 2, path.c_str()));
  EXPECT_EQ(asked, "New file. Creation ?");
  answer(true);
  ASSERT_TRUE(open({"kept"}, 2, path.c_str()));
  EXPECT_EQ(asked, "New file. Creation ?");
  EXPECT_EQ(text(), std::vector<std::string>{""});
  EXPECT_FALSE(exists(path));  // made by the first save
  edadd_char(w, 'n');
  EXPECT_EQ(ed_save(&w->header), -1);
  EXPECT_EQ(read_file(path), "n\n");
}

TEST_F(EditorFiles, LoadFailuresAreReportedAndFailTheOpening) {
  struct Case {
    const char *what;
    std::string path;
    int mode;
    const char *report;
  };
  const std::string plain = file("plain.txt");
  write_file(plain, "x\n");
  const Case cases[] = {
      {"remote name", "host:/etc/motd", 0, "READ_ERR: Unable to read file"},
      {"missing, read-only", file("none.txt"), 0, "ERR_NOFILE: This file doesn't exist"},
      {"mode 1 in a missing directory", file("nodir/x.txt"), 1, "ACCDENIED: Access denied"},
      {"a path through a file", plain + "/x.txt", 2, "ACCDENIED: Access denied"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    testhooks::clear();
    EXPECT_FALSE(open({"kept"}, c.mode, c.path.c_str()));
    EXPECT_EQ(testhooks::keyed_texts(), std::vector<std::string>{c.report});
  }
}

TEST_F(EditorFiles, SavesThatCannotHappenAreRefused) {
  ASSERT_TRUE(open({"a"}, 2));
  edadd_char(w, 'b');
  // No file name: nothing to write to.
  EXPECT_EQ(ed_save(&w->header), 0);
  EXPECT_EQ(testhooks::keyed_texts(), std::vector<std::string>{"WRITE_ERR: Unable to write file"});
  EXPECT_EQ(ed_is_dirty(w), -1);
  // Read-only.
  testhooks::clear();
  ASSERT_TRUE(open({"a", "b"}, 0));
  eddel_line(&w->header);  // no mode check
  eddel_line(&w->header);  // no next line: the bell, nothing else
  EXPECT_EQ(text(), std::vector<std::string>{"b"});
  EXPECT_EQ(bells(), 1);
  EXPECT_EQ(ed_save(&w->header), 0);
  EXPECT_EQ(testhooks::keyed_texts(), std::vector<std::string>{"CANT_SAVE: Read only"});
}

// A write that fails half way, or a close that fails, loses nothing: the file
// keeps its bytes, no stray file stays beside it, the text stays modified.
TEST_F(EditorFiles, AFailedWriteOrCloseLeavesTheFileAsItWas) {
  const std::string path = file("disk.txt");
  write_file(path, "old\n");
  struct Case {
    const char *what;
    ssize_t (*write)(int, const void *, size_t);
    int (*close)(int);
  };
  const Case cases[] = {
      {"disk full after a few bytes",
       [](int fd, const void *b, size_t n) -> ssize_t {
         static int calls = 0;
         if (calls++ % 2 == 0) return ::write(fd, b, n < 3 ? n : 3);
         errno = ENOSPC;
         return -1;
       },
       ::close},
      {"close fails", ::write, [](int fd) {
         ::close(fd);
         errno = EIO;
         return -1;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(open({}, 2, path.c_str()));
    edadd_char(w, 'x');
    ed_write_fn = c.write;
    ed_close_fn = c.close;
    testhooks::clear();
    EXPECT_EQ(ed_save(&w->header), 0);
    EXPECT_EQ(testhooks::keyed_texts(), std::vector<std::string>{"WRITE_ERR: Unable to write file"});
    EXPECT_EQ(ed_is_dirty(w), -1);
    EXPECT_EQ(edit_save_file("ed", path.c_str()), 0);
    EXPECT_EQ(read_file(path), "old\n");
    EXPECT_EQ(strays(), std::vector<std::string>{"disk.txt"});
    ed_write_fn = ::write;
    ed_close_fn = ::close;
  }
  EXPECT_EQ(edit_save_file("ed", path.c_str()), -1);
  EXPECT_EQ(read_file(path), "xold\n");
}

TEST_F(EditorFiles, ATabGoesToFourZeroWidthsAndTheStopsRunOutOnce) {
  ASSERT_TRUE(open({"\tX", std::string(65, '\t') + "Y"}, 2));
  ASSERT_GT(zero_width(), 0);
  EXPECT_EQ(w->cells[1].x, 4 * zero_width());
  edcursor_down(w);
  const int last_stop = 60 * 4 * zero_width();
  for (int i = 60; i <= 65; ++i) EXPECT_EQ(w->cells[i].x, last_stop) << i;
  edcursor_up(w);
  edcursor_down(w);
  EXPECT_EQ(testhooks::keyed_texts(), std::vector<std::string>{"NO_MORE_TAB: Tabulations epuisees (max=60)"});
}

TEST_F(EditorFiles, TheScrollMarginsOfAnyWindowSize) {
  ASSERT_TRUE(open({"a"}, 2));
  struct Case {
    int size, low, high;
  } cases[] = {{30, 5, 25}, {1, 0, 1}, {0, 0, 0}, {-7, 0, -7}, {600, 100, 500}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    w->header.width = w->header.height = c.size;
    ed_set_margins(w);
    EXPECT_EQ(w->margin_top, c.low);
    EXPECT_EQ(w->margin_bottom, c.high);
    EXPECT_EQ(w->margin_left, c.low);
    EXPECT_EQ(w->margin_right, c.high);
  }
}

// ---- the programming interface ----

TEST_F(EditorFiles, AppendsKeepTheLastLineInView) {
  ASSERT_TRUE(open({"first", "second", "third"}, 0, nullptr, 200, 80));
  // The cursor in the middle: the appends go after the last line all the same.
  edcursor_down(w);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(edit_add_line("ed", ("log " + std::to_string(i)).c_str()), -1);
  std::vector<std::string> expected{"first", "second", "third"};
  for (int i = 0; i < 20; ++i) expected.push_back("log " + std::to_string(i));
  EXPECT_EQ(text(), expected);
  EXPECT_EQ(line_index(), 22);
  text_cursor *c = w->cursor;
  EXPECT_GT(c->y_offset, 0);
  EXPECT_LE(c->y + ed_line_height(w) - c->y_offset, w->header.height - ED_MARGIN);
  EXPECT_EQ(w->state & ED_MODIFIED, 0);
  EXPECT_EQ(edit_add_line("nosuch", "x"), 0);
  EXPECT_EQ(edit_lastline("ed"), -1);
  EXPECT_EQ(cell_index(), 0);
}

TEST_F(EditorFiles, ConcatenationsBuildOneLineOfAnyLength) {
  ASSERT_TRUE(open({}, 0));
  EXPECT_EQ(edit_concat_to_last_line("ed", "ab"), -1);
  EXPECT_EQ(edit_concat_to_last_line("ed", "cd"), -1);
  EXPECT_EQ(text(), std::vector<std::string>{"abcd"});
  EXPECT_EQ(edit_concat_to_last_line("ed", std::string(3000, 'z').c_str()), -1);
  EXPECT_EQ(text(), std::vector<std::string>{"abcd" + std::string(3000, 'z')});
  EXPECT_EQ(edit_concat_to_last_line("nosuch", "x"), 0);
}

TEST_F(EditorFiles, SyncAndLoadByName) {
  ASSERT_TRUE(open({"a", "b", "c"}, 2));
  edcursor_down(w);
  edcursor_right(w);
  names_list("edlist", {"new"});  // in front of the others
  EXPECT_EQ(edit_sync("ed"), -1);
  EXPECT_EQ(line_index(), 0);
  EXPECT_EQ(w->cursor->x, 0);
  EXPECT_EQ(text(), (std::vector<std::string>{"new", "a", "b", "c"}));
  EXPECT_EQ(edit_sync("nosuch"), 0);
  EXPECT_EQ(edit_refresh("ed"), -1);
  // A file that cannot be opened empties the editor and counts as loaded.
  EXPECT_EQ(edit_load_file("ed", file("none.txt").c_str()), -1);
  EXPECT_EQ(text(), std::vector<std::string>{""});
  // A remote name fails; the editor starts again on the emptied list.
  const std::string path = file("three.txt");
  write_file(path, "1\n2\n3\n");
  EXPECT_EQ(edit_load_file("ed", path.c_str()), -1);
  EXPECT_EQ(text(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(edit_load_file("ed", "host:/x"), 0);
  EXPECT_EQ(text(), std::vector<std::string>{""});
  EXPECT_EQ(w->curline, w->list->elems);
  EXPECT_EQ(testhooks::texts(), std::vector<std::string>{});
}
// ---- Saving keeps the file's owner, group, mode and links ----

// A directory that the super-user and "nobody" can both reach, removed at the end.
class SaveDir {
 public:
  SaveDir() {
    std::string tmpl = "/tmp/edsave.XXXXXX";
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
    if (!path_.empty()) ::chmod(path_.c_str(), 0755);
  }
  ~SaveDir() {
    if (path_.empty()) return;
    for (const auto &e : std::filesystem::recursive_directory_iterator(path_))
      if (e.is_directory()) ::chmod(e.path().c_str(), 0755);
    std::filesystem::remove_all(path_);
  }
  SaveDir(const SaveDir &) = delete;
  SaveDir &operator=(const SaveDir &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// Who saves: the super-user, or an ordinary user ("nobody" reached from the
// super-user in a child, else the user the tests run as).
enum class Saver { root, ordinary };

// ed_write_lines of the lines on path as that saver with TMPDIR set to tmpdir: its
// result and the reason it gave, or {2, ""} when the child could not become the user.
std::pair<int, std::string> save_as(Saver who, const std::string &path, const std::vector<std::string> &lines,
                                    const std::string &tmpdir) {
  plist *list = get_list_struct("savelist", 0);
  if (!list) list = create_list("savelist");
  razlist(list);
  plist_elem *last = nullptr;
  for (const std::string &l : lines) {
    last = xpielem(last, list);
    xmodaddprop(last, "NAME", l.c_str());
  }
  auto save = [&]() {
    const char *why = nullptr;
    ::setenv("TMPDIR", tmpdir.c_str(), 1);
    const int rc = ed_write_lines(list, "NAME", path.c_str(), &why);
    return std::make_pair(rc, std::string(why ? why : ""));
  };
  const std::string saved_tmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  if (who == Saver::root || ::geteuid() != 0) {
    auto got = save();
    ::setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    return got;
  }
  int fds[2];
  if (::pipe(fds) != 0) return {2, ""};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    auto [rc, why] = save();
    const std::string answer = std::to_string(rc) + " " + why;
    const bool sent = ::write(fds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
    ::_exit(sent ? 0 : 3);
  }
  ::close(fds[1]);
  std::string answer;
  char buf[256];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) answer.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {2, ""};
  const size_t blank = answer.find(' ');
  return {std::atoi(answer.substr(0, blank).c_str()), answer.substr(blank + 1)};
}

// Each save, by the super-user and by an ordinary user, on a file of the ordinary
// user's (mode 0640): alone, with a second hard link, and in a directory that
// takes no new file. The text changes in the file itself or in a file of the same
// owner, group and mode; every link sees it; nothing is left beside it.
TEST_F(EditorFiles, ASaveKeepsTheOwnerTheModeAndTheLinks) {
  const bool root = ::geteuid() == 0;
  const uid_t owner = root ? 65534 : ::geteuid();
  const gid_t group = root ? 65534 : ::getegid();
  struct Case {
    const char *what;
    bool second_link;
    mode_t dir_mode;
  };
  const Case cases[] = {
      {"a file alone", false, 0755},
      {"two hard links", true, 0755},
      {"a directory that takes no new file", false, 0555},
  };
  for (Saver who : {Saver::root, Saver::ordinary}) {
    if (who == Saver::root && !root) continue;  // only the super-user can be the super-user
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(who == Saver::root ? "as root: " : "as an ordinary user: ") + c.what);
      SaveDir top;
      ASSERT_FALSE(top.path().empty());
      const std::string dir = top.path() + "/d", tmp = top.path() + "/tmp", path = dir + "/notes.txt";
      ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
      ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
      write_file(path, "old text\n");
      if (c.second_link) {
        ASSERT_EQ(::link(path.c_str(), (top.path() + "/other").c_str()), 0);
      }
      for (const std::string &p : {dir, tmp, path}) ASSERT_EQ(::chown(p.c_str(), owner, group), 0);
      ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
      ASSERT_EQ(::chmod(dir.c_str(), c.dir_mode), 0);
      struct stat before {};
      ASSERT_EQ(::stat(path.c_str(), &before), 0);

      const auto [rc, why] = save_as(who, path, {"new", "text"}, tmp);
      EXPECT_EQ(rc, -1) << why;
      EXPECT_EQ(why, "");
      struct stat after {};
      ASSERT_EQ(::stat(path.c_str(), &after), 0);
      EXPECT_EQ(after.st_uid, owner);
      EXPECT_EQ(after.st_gid, group);
      EXPECT_EQ(after.st_mode & 07777, 0640u);
      EXPECT_EQ(read_file(path), "new\ntext\n");
      if (c.second_link) {
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(read_file(top.path() + "/other"), "new\ntext\n");
      }
      std::vector<std::string> left;
      for (const std::string &d : {dir, tmp})
        for (const auto &e : std::filesystem::directory_iterator(d)) left.push_back(e.path().string());
      EXPECT_EQ(left, std::vector<std::string>{path});
    }
  }
}

// When the old text cannot be kept before a file is written in place, the save is
// refused with its reason and the file keeps its bytes.
TEST_F(EditorFiles, ASaveInPlaceWithoutACopyOfTheOldTextIsRefused) {
  const std::string path = file("linked.txt"), other = file("other.txt");
  write_file(path, "old\n");
  ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
  ASSERT_TRUE(open({}, 2, path.c_str()));
  edadd_char(w, 'x');
  ed_close_fn = [](int fd) {
    ::close(fd);
    errno = EIO;
    return -1;
  };
  testhooks::clear();
  EXPECT_EQ(ed_save(&w->header), 0);
  EXPECT_EQ(testhooks::keyed_texts(),
            std::vector<std::string>{"WRITE_ERR: Unable to keep a copy of the old text: file not written"});
  EXPECT_EQ(ed_is_dirty(w), -1);
  EXPECT_EQ(read_file(path), "old\n");
  EXPECT_EQ(strays(), (std::vector<std::string>{"linked.txt", "other.txt"}));
  ed_close_fn = ::close;
  EXPECT_EQ(ed_save(&w->header), -1);
  EXPECT_EQ(read_file(other), "xold\n");
  EXPECT_EQ(strays(), (std::vector<std::string>{"linked.txt", "other.txt"}));
}
}  // namespace
