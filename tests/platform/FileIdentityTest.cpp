#include "platform/FileIdentity.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

// Every way to reach one file gives its identity; another file, or nothing, does not.
TEST(FileIdentity, EveryPathToTheSameFileGivesOneIdentity) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("pics/logo.png");
  ASSERT_TRUE(QDir().mkpath(dir.filePath("pics")));
  ASSERT_TRUE(QDir().mkpath(dir.filePath("out")));
  writeFileBytes(file, "picture");
  writeFileBytes(dir.filePath("pics/other.png"), "picture");
  ASSERT_TRUE(QFile::link(file, dir.filePath("out/link.png")));
  ASSERT_TRUE(QFile::link(dir.filePath("pics"), dir.filePath("linked")));
  ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(dir.filePath("out/hard.png")).constData()), 0);
  ASSERT_TRUE(QFile::link(dir.filePath("gone.png"), dir.filePath("out/nowhere.png")));

  const std::optional<TFileIdentity> identity = fileIdentity(file);
  ASSERT_TRUE(identity.has_value());
  const struct {
    const char* what;
    QString path;
    bool same;
  } cases[] = {
      {"the name itself", file, true},
      {"through \"..\" and \".\"", dir.filePath("out/../pics/./logo.png"), true},
      {"a link to the file", dir.filePath("out/link.png"), true},
      {"through a linked folder", dir.filePath("linked/logo.png"), true},
      {"a hard link", dir.filePath("out/hard.png"), true},
      {"another file with the same bytes", dir.filePath("pics/other.png"), false},
      {"the folder it lies in", dir.filePath("pics"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<TFileIdentity> other = fileIdentity(c.path);
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(*other == *identity, c.same);
  }
  for (const QString& none : {QString(), dir.filePath("gone.png"), dir.filePath("out/nowhere.png"),
                              dir.filePath("pics/logo.png/x")})
    EXPECT_FALSE(fileIdentity(none).has_value()) << none.toStdString();
}

// One stamp tells every state of a file from another: a file written again in place with the same
// length and its times put back ("touch -r"), or replaced by a copy of the same length and times,
// is another state; only the same state gives the same stamp. A folder has no stamp.
TEST(FileIdentity, AFileWrittenAgainHasAnotherStamp) {
  QTemporaryDir dir;
  const QString path = dir.filePath("picture.bmp");
  const struct {
    const char* what;
    std::function<void()> change;
    bool same;
  } cases[] = {
      {"left alone", [] {}, true},
      {"rewritten in place, same length, times put back", [&] { rewriteKeepingTimes(path, "BBBBBBBB"); }, false},
      {"replaced by a copy of the same length and times",
       [&] {
         writeFileBytes(dir.filePath("copy"), "CCCCCCCC");
         struct stat st {};
         ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
         const struct timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath("copy")).constData(), times, 0), 0);
         ASSERT_TRUE(QFile::remove(path));
         ASSERT_TRUE(QFile::rename(dir.filePath("copy"), path));
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFileBytes(path, "AAAAAAAA");
    const std::optional<TFileState> before = fileState(path);
    ASSERT_TRUE(before.has_value());
    c.change();
    const std::optional<TFileState> after = fileState(path);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->Size, before->Size);
    EXPECT_EQ(after->Modified, before->Modified);
    EXPECT_EQ(*after == *before, c.same);
  }
  EXPECT_FALSE(fileState(dir.path()).has_value());
  EXPECT_FALSE(fileState(dir.filePath("gone")).has_value());
}

// Two files hold the same bytes only when every byte is the same; files of another size are told
// apart by their sizes, and a file that cannot be read holds nothing alike.
TEST(FileIdentity, SameFileContentComparesEveryByte) {
  QTemporaryDir dir;
  const QByteArray big = QByteArray(3 << 20, 'x') + "end";  // more than one block read
  writeFileBytes(dir.filePath("a"), big);
  const struct {
    const char* what;
    QByteArray other;
    bool same;
  } cases[] = {
      {"the same bytes", big, true},
      {"one byte longer", big + "!", false},
      {"the same length, the last byte another", big.chopped(1) + "D", false},
      {"the same length, a byte of the first block another", QByteArray(big).replace(10, 1, "y"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFileBytes(dir.filePath("b"), c.other);
    EXPECT_EQ(sameFileContent(dir.filePath("a"), dir.filePath("b")), c.same);
  }
  writeFileBytes(dir.filePath("empty1"), {});
  writeFileBytes(dir.filePath("empty2"), {});
  EXPECT_TRUE(sameFileContent(dir.filePath("empty1"), dir.filePath("empty2")));
  EXPECT_FALSE(sameFileContent(dir.filePath("a"), dir.filePath("gone")));
  EXPECT_FALSE(sameFileContent(dir.filePath("a"), dir.path()));
}
