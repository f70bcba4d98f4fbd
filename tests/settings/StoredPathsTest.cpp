// The paths kept in the settings file: read relative to the settings file's folder, stored relative
// to it on request.
#include "settings/StoredPaths.h"

#include "settings/Settings.h"
#include "tests/settings/Printing.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// These are short aliases for the table rows. Each row passes its flavour explicitly, so it is
// checked under that flavour's path rules.
constexpr auto Win = PathFlavour::Windows;
constexpr auto Posix = PathFlavour::Posix;

// Worked row: "..\\common/x.png" under /proj/art reads the backslash as a separator, giving
// /proj/art/../common/x.png. The ".." then drops "art", leaving /proj/common/x.png. The
// "/other/./x.png" row shows that absolute paths come back untouched, not cleaned. Windows rows
// come back with backslashes even when the folder or the stored text uses slashes.
TEST(StoredPaths, ReadingResolvesRelativePathsAgainstTheSettingsFolder) {
  const struct {
    const char* sentence;
    PathFlavour flavour;
    QString folder, stored, full;
  } cases[] = {
      {"a relative path lies in the settings folder", Posix, "/proj/art", "pics/logo.png", "/proj/art/pics/logo.png"},
      {"a backslash separates in a relative path on Linux too", Posix, "/proj/art", "pics\\logo.png",
       "/proj/art/pics/logo.png"},
      {"mixed separators", Posix, "/proj/art", "pics\\sub/logo.png", "/proj/art/pics/sub/logo.png"},
      {"dot components are taken out", Posix, "/proj/art", "./pics/../pics/logo.png", "/proj/art/pics/logo.png"},
      {"a path may climb out of the folder", Posix, "/proj/art", "..\\common/x.png", "/proj/common/x.png"},
      {"blanks around the stored text are ignored", Posix, "/proj/art", "  pics/logo.png ", "/proj/art/pics/logo.png"},
      {"a folder in the root", Posix, "/", "x.png", "/x.png"},
      {"an absolute path stays as it is", Posix, "/proj/art", "/other/./x.png", "/other/./x.png"},
      {"a Windows path on Linux is not guessed at", Posix, "/proj/art", "C:\\work\\x.png", "C:\\work\\x.png"},
      {"nor a drive-relative one", Posix, "/proj/art", "C:x.png", "C:x.png"},
      {"nor a UNC name", Posix, "/proj/art", "\\\\server\\share\\x.png", "\\\\server\\share\\x.png"},
      {"nor a rooted Windows path", Posix, "/proj/art", "\\work\\x.png", "\\work\\x.png"},
      {"an empty path stays empty", Posix, "/proj/art", "", ""},
      {"without a settings folder nothing is resolved", Posix, "", "pics/logo.png", "pics/logo.png"},

      {"Windows: a relative path with slashes", Win, "C:/proj/art", "pics/logo.png", "C:\\proj\\art\\pics\\logo.png"},
      {"Windows: with backslashes and a folder in backslashes", Win, "C:\\proj\\art", "pics\\logo.png",
       "C:\\proj\\art\\pics\\logo.png"},
      {"Windows: climbing out", Win, "C:\\proj\\art", "../common/x.png", "C:\\proj\\common\\x.png"},
      {"Windows: a settings file on a share", Win, "\\\\server\\share\\proj", "pics/x.png",
       "\\\\server\\share\\proj\\pics\\x.png"},
      {"Windows: another drive stays", Win, "C:\\proj", "D:\\x.png", "D:\\x.png"},
      {"Windows: a Linux path stays (it names no file there)", Win, "C:\\proj", "/home/u/x.png", "/home/u/x.png"},
  };
  // The trace puts the row's sentence into every failure message. EXPECT_EQ lets the remaining
  // rows run after a failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(resolveStoredPath(c.stored, c.folder, c.flavour), c.full);
  }
}

// The answer is nullopt unless the cleaned path lies strictly below the folder.
// "/proj/artist/a.png" fails against "/proj/art", so the match is on whole components, not on a
// text prefix. A Windows match ignores case and separators, yet the result uses slashes:
// "c:\\PROJ\\Art\\pics\\logo.png" gives "pics/logo.png".
TEST(StoredPaths, StoringRelativeTakesOnlyPathsUnderTheFolder) {
  const struct {
    const char* sentence;
    PathFlavour flavour;
    QString folder, path;
    std::optional<QString> relative;
  } cases[] = {
      {"a picture under the folder", Posix, "/proj/art", "/proj/art/pics/logo.png", "pics/logo.png"},
      {"directly in the folder", Posix, "/proj/art", "/proj/art/MyApp.png", "MyApp.png"},
      {"dot components are taken out first", Posix, "/proj/art", "/proj/./art/x/../pics/a.png", "pics/a.png"},
      {"a folder beside it whose name begins the same is not under it", Posix, "/proj/art", "/proj/artist/a.png",
       std::nullopt},
      {"the folder's parent is not under it", Posix, "/proj/art", "/proj/a.png", std::nullopt},
      {"the folder itself is no file under it", Posix, "/proj/art", "/proj/art/", std::nullopt},
      {"letter case counts on Linux", Posix, "/proj/art", "/Proj/art/a.png", std::nullopt},
      {"a backslash in a name on Linux would read as a separator", Posix, "/proj/art", "/proj/art/a\\b.png",
       std::nullopt},
      {"a relative path is not stored relative again", Posix, "/proj/art", "pics/a.png", std::nullopt},
      {"an empty path", Posix, "/proj/art", "", std::nullopt},
      {"no settings folder", Posix, "", "/proj/art/a.png", std::nullopt},

      {"Windows: letter case and separators are ignored; stored with slashes", Win, "C:/proj/art",
       "c:\\PROJ\\Art\\pics\\logo.png", "pics/logo.png"},
      {"Windows: another drive", Win, "C:/proj/art", "D:\\proj\\art\\x.png", std::nullopt},
      {"Windows: on a share", Win, "\\\\server\\share\\proj", "\\\\server\\share\\proj\\sub\\x.png", "sub/x.png"},
  };
  // The same tracing applies here: the failing row is named, and the rows after it still run.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(relativeStoredPath(c.path, c.folder, c.flavour), c.relative);
  }
}

// Over a settings file: the folder is the settings file's, and the stored form follows the choice.
TEST(StoredPaths, TheSettingsFileGivesTheFolder) {
  // The store is given a file in an "art" subfolder that this test never creates. Folder() still
  // reports that subfolder.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TSettingsStore store(dir.filePath(QStringLiteral("art/Vellumark.ini")));
  const QString art = dir.filePath(QStringLiteral("art"));
  EXPECT_EQ(store.Folder(), art);
  // A stored text with a backslash resolves to a full path under art, with slashes.
  EXPECT_EQ(store.ResolvedPath(QStringLiteral("pics\\a.png")), art + QStringLiteral("/pics/a.png"));
  EXPECT_EQ(store.PathToStore(art + QStringLiteral("/pics/a.png"), true), QStringLiteral("pics/a.png"));
  // A relative input is first resolved against the folder, then made relative again, ending with
  // slashes.
  EXPECT_EQ(store.PathToStore(QStringLiteral("pics\\a.png"), true), QStringLiteral("pics/a.png"));
  // With false the same input is stored as the full path under art.
  EXPECT_EQ(store.PathToStore(QStringLiteral("pics\\a.png"), false), art + QStringLiteral("/pics/a.png"));
  // "../b.png" resolves outside art, so no relative form exists and the full path is stored even
  // though relative was asked for.
  EXPECT_EQ(store.PathToStore(QStringLiteral("../b.png"), true), dir.filePath(QStringLiteral("b.png")));
  // A path outside the folder is stored as given.
  EXPECT_EQ(store.PathToStore(QStringLiteral("/elsewhere/b.png"), true), QStringLiteral("/elsewhere/b.png"));
  // A store made only from a path, with nothing read, reports relative paths as not wanted. That
  // is why the calls above pass the choice explicitly.
  EXPECT_FALSE(store.RelativePathsWanted());
}

}  // namespace
