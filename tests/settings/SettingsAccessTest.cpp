// The settings file on disk: its location, the accessors of the main window and the ratio frames,
// and what the user sees when the file cannot be read or written.
#include "platform/Errors.h"
#include "platform/NumberText.h"
#include "settings/Settings.h"
#include "support/ProcessSettings.h"
#include "tests/settings/Printing.h"
#include "support/TestFiles.h"
#include "support/Unprivileged.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>

#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

class SettingsOnDisk : public testing::Test {
protected:
  void SetUp() override {
    // A temporary folder that could not be made fails the test here, so no settings file is
    // written anywhere else.
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("Vellumark.ini");
    // Every test of this fixture reads and writes its own file, and the point separator makes the
    // selection text the same under any locale.
    setSettingsFilePathOverride(path);
    setDecimalSeparatorOverride(u'.');
  }
  void TearDown() override {
    setSettingsFilePathOverride(QString());
    setDecimalSeparatorOverride(QChar());
  }
  // Lists regular and hidden files but no folders, so a leftover hidden temporary file shows up,
  // while a folder standing at the settings path does not.
  QStringList folderEntries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

  // Removed with its contents when the fixture ends, taking the settings file with it.
  QTemporaryDir dir;
  QString path;
};

TEST(SettingsLocation, ExtensionOfTheExecutableIsReplacedByIni) {
  const struct {
    const char* executable;
    const char* expected;
  } cases[] = {
      {"C:\\Apps\\Vellumark.exe", "C:\\Apps\\Vellumark.ini"},
      {"/opt/vellumark/Vellumark", "/opt/vellumark/Vellumark.ini"},
      {"/opt/v1.2/Vellumark", "/opt/v1.2/Vellumark.ini"},        // a dot in a folder is no extension
      {"C:\\v1.2\\Vellumark", "C:\\v1.2\\Vellumark.ini"},
      {"C:/Apps/Vellumark.exe", "C:/Apps/Vellumark.ini"},
      {"D:Vellumark.old.exe", "D:Vellumark.old.ini"},              // only the last dot counts
      {"D:.\\Vellumark", "D:.\\Vellumark.ini"},
      {"", ""},
  };
  // Streaming the executable names the failing case; the empty path maps to the empty string.
  for (const auto& c : cases)
    EXPECT_EQ(settingsPathForExecutable(c.executable), QString(c.expected)) << c.executable;
}

TEST(SettingsLocation, BesideTheRunningExecutableUnlessOverridden) {
  // Clears any override left by an earlier test, so the default path beside the executable is what
  // gets checked.
  setSettingsFilePathOverride(QString());
  const QString executable = QCoreApplication::applicationFilePath();
  ASSERT_FALSE(executable.isEmpty());
  EXPECT_EQ(settingsFilePath(), executable + ".ini");  // the test program has no extension
  setSettingsFilePathOverride("/tmp/other.ini");
  EXPECT_EQ(settingsFilePath(), "/tmp/other.ini");
  // Clears the override again so that later tests start from the default.
  setSettingsFilePathOverride(QString());
}

// A portable folder keeps the file beside the program; a folder the user may not write (an install
// under /usr or C:\Program Files) sends it to the user's configuration folder instead of failing at
// every write. A file the user may write beside a read-only program still wins.
TEST(SettingsLocation, BesideTheProgramWhenWritableOtherwiseInTheUserFolder) {
  // Root passes every permission check, so the read-only folders below would not change the
  // outcome for root.
  RUN_AS_UNPRIVILEGED_USER();
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString portable = root.filePath("portable"), installed = root.filePath("installed"),
                preset = root.filePath("preset"), config = root.filePath("config/Vellumark"),
                byInstaller = root.filePath("by-installer");
  // The configuration folder is not made here; settingsPathForInstall only returns its path.
  for (const QString& folder : {portable, installed, preset, byInstaller})
    ASSERT_TRUE(QDir().mkpath(folder));
  // A copy the Windows installer put in a folder the user may write: its settings go to the user's
  // folder all the same, where upgrades and uninstalls leave them.
  writeFileBytes(byInstaller + "/" + InstalledMarkerName, "installed\r\n");
  // The preset file must exist before its folder loses write permission, because it cannot be
  // created afterwards.
  writeFileBytes(preset + "/Vellumark.ini", "[settings]\r\n");
  // Read and execute stay so that the folders can still be listed and their files opened; only
  // creating files is refused.
  for (const QString& folder : {installed, preset})
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  const struct {
    QString executable, expected;
  } cases[] = {
      {portable + "/Vellumark", portable + "/Vellumark.ini"},
      {installed + "/Vellumark", config + "/Vellumark.ini"},
      {preset + "/Vellumark", preset + "/Vellumark.ini"},
      {byInstaller + "/Vellumark.exe", config + "/Vellumark.ini"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(settingsPathForInstall(c.executable, config), c.expected) << c.executable.toStdString();
  // With an empty user folder there is no other place, so even the read-only install keeps the
  // file beside the program.
  EXPECT_EQ(settingsPathForInstall(installed + "/Vellumark", QString()), installed + "/Vellumark.ini")
      << "without a user folder the file stays beside the program";
  // Write permission comes back so that QTemporaryDir can delete the folders when it is destroyed.
  for (const QString& folder : {installed, preset})
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(SettingsOnDisk, MissingFileReadsEmptyAndTheFirstWriteCreatesThreeLines) {
  EXPECT_EQ(Settings().WindowSetting("base_filename"), "");
  EXPECT_EQ(Settings().ImageSetting("180_180"), "");
  EXPECT_EQ(Settings().SelectionSetting("180_180"), std::nullopt);
  EXPECT_FALSE(QFile::exists(path)) << "reads create nothing";

  Settings().SetWindowSetting("base_filename", "C:\\Work\\MyApp.png");
  // The stored form is a section header, one key line and an empty line, each ending in CRLF.
  EXPECT_EQ(readFileBytes(path), QByteArray("[settings]\r\nbase_filename=C:\\Work\\MyApp.png\r\n\r\n"));
  EXPECT_EQ(Settings().WindowSetting("base_filename"), "C:\\Work\\MyApp.png");
  // A write must leave only the settings file in the folder.
  EXPECT_EQ(folderEntries(), QStringList{"Vellumark.ini"}) << "no temporary file is left behind";
}

TEST_F(SettingsOnDisk, EachAccessorUsesItsOwnSection) {
  Settings().SetImageSetting("180_180", "C:\\pic.png");
  Settings().SetSelectionSetting("180_180", TRectF{12, 0, 140.5f, 128.5f});
  Settings().SetWindowSetting("base_filename", "C:\\out\\App.png");
  Settings().SetSelectionSetting("2688_1242", TRectF{0, 1, 2, 3});
  // Each section ends with an empty line; floats lose trailing zeros, so 0 is written as "0" and
  // 140.5 as "140.5".
  EXPECT_EQ(readFileBytes(path), QByteArray("[images]\r\n180_180=C:\\pic.png\r\n\r\n"
                                      "[selections]\r\n180_180=12,0,140.5,128.5\r\n2688_1242=0,1,2,3\r\n\r\n"
                                      "[settings]\r\nbase_filename=C:\\out\\App.png\r\n\r\n"));
  EXPECT_EQ(Settings().ImageSetting("180_180"), "C:\\pic.png");
  EXPECT_EQ(Settings().SelectionSetting("180_180"), (TRectF{12, 0, 140.5f, 128.5f}));
  // Keys are looked up within the section of the accessor, so an images key is not visible to
  // WindowSetting.
  EXPECT_EQ(Settings().WindowSetting("180_180"), "") << "the key is not in section settings";
}

TEST_F(SettingsOnDisk, WriteCarriesAlongWhatAnotherInstanceStoredMeanwhile) {
  Settings().SetImageSetting("1_1", "a.png");
  // Stands in for another instance that appended a custom section and a second images section
  // after the first write.
  writeFileBytes(path, readFileBytes(path) + "[custom]\r\nkeep=me\r\n[images]\r\nsecond=1\r\n");
  Settings().SetImageSetting("2_1", "b.png");
  // The second write reads the file again: 2_1 joins the first images section, and the custom
  // section and the second images section are kept, each closed by an empty line.
  EXPECT_EQ(readFileBytes(path), QByteArray("[images]\r\n1_1=a.png\r\n2_1=b.png\r\n\r\n"
                                      "[custom]\r\nkeep=me\r\n\r\n[images]\r\nsecond=1\r\n\r\n"));
}

TEST_F(SettingsOnDisk, SelectionsUnderCommaAndPointSeparators) {
  setDecimalSeparatorOverride(u',');
  Settings().SetSelectionSetting("180_180", TRectF{12, 0, 140.5f, 128.5f});
  Settings().SetSelectionSetting("1_1", TRectF{12, 0, 140, 128});
  // With a comma separator, a fractional number is quoted so that its comma is not read as a field
  // separator, for example "140,5"; whole numbers stay bare.
  EXPECT_EQ(readSetting("selections", "180_180"), "12,0,\"140,5\",\"128,5\"");
  EXPECT_EQ(Settings().SelectionSetting("180_180"), (TRectF{12, 0, 140.5f, 128.5f}));

  setDecimalSeparatorOverride(u'.');
  // Whole numbers contain no separator, so they read back the same under either separator.
  EXPECT_EQ(Settings().SelectionSetting("1_1"), (TRectF{12, 0, 140, 128})) << "no fractions: either way";
  // Under a point separator the quoted "140,5" is one field that does not parse, and the read
  // throws EConvertError.
  try {
    Settings().SelectionSetting("180_180");
    ADD_FAILURE() << "a comma fraction read under a point separator must fail";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'140,5' is not a valid floating point value");
  }
}

// A folder in the file's place is no settings file: reads give the empty string, and a write cannot
// create the file.
TEST_F(SettingsOnDisk, SettingsPathThatIsAFolderReadsEmptyAndAWriteCannotCreateTheFile) {
  // A folder now stands where the settings file would be.
  ASSERT_TRUE(QDir().mkdir(path));
  EXPECT_EQ(readSetting("settings", "base_filename"), "");
  EXPECT_EQ(Settings().SelectionSetting("1_1"), std::nullopt);
  try {
    Settings().SetSelectionSetting("1_1", TRectF{0, 0, 1, 1});
    ADD_FAILURE() << "a write must fail";
  } catch (const EFCreateError& e) {
    EXPECT_TRUE(e.Message().startsWith("Cannot create file \"" + QDir::toNativeSeparators(path) + "\". "))
        << e.Message().toStdString();
  }
  // The failed write must leave the folder in place and create nothing beside it.
  EXPECT_TRUE(QDir(path).exists());
  EXPECT_EQ(folderEntries(), QStringList{});
}

TEST_F(SettingsOnDisk, MissingFolderReadsEmptyAndAWriteCannotCreateTheFile) {
  // The parent folder "gone" is never created.
  const QString inMissing = dir.filePath("gone/Vellumark.ini");
  setSettingsFilePathOverride(inMissing);
  EXPECT_EQ(readSetting("settings", "base_filename"), "");
  try {
    writeSetting("settings", "base_filename", "x");
    ADD_FAILURE() << "a write must fail";
  } catch (const EFCreateError& e) {
    EXPECT_TRUE(e.Message().startsWith("Cannot create file \"" + QDir::toNativeSeparators(inMissing) + "\". "))
        << e.Message().toStdString();
  }
  // The failed write must not create the file.
  EXPECT_FALSE(QFile::exists(inMissing));
}

TEST_F(SettingsOnDisk, ReadOnlyFileIsNotReplaced) {
  RUN_AS_UNPRIVILEGED_USER();
  Settings().SetImageSetting("1_1", "a.png");
  const QByteArray before = readFileBytes(path);
  // Owner read only, so the replacement must be refused rather than made by a rename over the
  // file.
  ASSERT_TRUE(QFile(path).setPermissions(QFileDevice::ReadOwner));
  try {
    Settings().SetImageSetting("1_1", "b.png");
    ADD_FAILURE() << "a read-only settings file must not be replaced";
  } catch (const EFCreateError& e) {
    // The message names the file in native separators and gives the system's reason.
    EXPECT_EQ(e.Message(), "Cannot create file \"" + QDir::toNativeSeparators(path) + "\". Permission denied");
  }
  EXPECT_EQ(readFileBytes(path), before);
}

TEST_F(SettingsOnDisk, UnreadableFileFailsWithTheOpenMessage) {
  RUN_AS_UNPRIVILEGED_USER();
  writeFileBytes(path, "[settings]\r\nbase_filename=x\r\n");
  // Write-only for the owner, so opening the file for reading fails.
  ASSERT_TRUE(QFile(path).setPermissions(QFileDevice::WriteOwner));
  try {
    Settings().WindowSetting("base_filename");
    ADD_FAILURE() << "a read must fail";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + QDir::toNativeSeparators(path) + "\". Permission denied");
  }
}

// A settings file over 64 MB is refused, by reads and writes alike, and never written; cut back to
// its text, it is read. A sparse file: the size costs no disk.
TEST_F(SettingsOnDisk, ASettingsFileOver64MBIsRefusedAndNeverWritten) {
  const QString message = "Cannot open file \"" + QDir::toNativeSeparators(path) +
                           "\". It is larger than 64 MB, too large for a settings file";
  writeFileBytes(path, "[settings]\r\nbase_filename=x\r\n");
  // 64 << 20 is 67108864 bytes, so the file is one byte over the limit; resizing extends it with a
  // hole rather than written data.
  ASSERT_TRUE(QFile(path).resize((qint64(64) << 20) + 1));
  const QByteArray head = readFileBytes(path).left(100);
  // A read, a write and a snapshot must each refuse the oversized file with the same open message.
  for (const auto& access : std::initializer_list<std::function<void()>>{
           [] { Settings().WindowSetting("base_filename"); },
           [] { Settings().SetWindowSetting("base_filename", "y"); },
           [] { Settings().TakeSnapshot(); }}) {
    try {
      access();
      ADD_FAILURE() << "accepted";
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }
  // Done so that the checks below read the file itself rather than any snapshot.
  Settings().DropSnapshot();
  EXPECT_EQ(QFileInfo(path).size(), (qint64(64) << 20) + 1);
  EXPECT_EQ(readFileBytes(path).left(100), head);
  ASSERT_TRUE(QFile(path).resize(29));
  EXPECT_EQ(Settings().WindowSetting("base_filename"), "x");
}

#ifdef Q_OS_UNIX
// A write that runs out of room (here: a file size limit, which stops root as well) names the file and
// the system's reason, and leaves the previous file whole and readable.
TEST_F(SettingsOnDisk, FailedWriteLeavesThePreviousFileIntact) {
  Settings().SetImageSetting("1_1", "a.png");
  Settings().SetSelectionSetting("1_1", TRectF{1, 2, 3, 4});
  const QByteArray before = readFileBytes(path);

  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Without ignoring SIGXFSZ, exceeding the limit would kill the process; ignored, the write fails
  // with EFBIG, which the message shows as "File too large".
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  QString message;
  try {
    Settings().SetImageSetting("2_1", QString(10000, u'x'));
  } catch (const EWriteError& e) {
    message = e.Message();
  } catch (const Exception& e) {
    message = "unexpected: " + e.Message();
  }
  // Restored before the expectations, so that test output and later tests are not capped at 4096
  // bytes.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(message, "Cannot write file \"" + path + "\". File too large");
  EXPECT_EQ(readFileBytes(path), before);
  EXPECT_EQ(Settings().SelectionSetting("1_1"), (TRectF{1, 2, 3, 4}));
  // The failed write must leave no temporary file behind.
  EXPECT_EQ(folderEntries(), QStringList{"Vellumark.ini"}) << "no temporary file is left behind";
}
#endif

}  // namespace

TEST_F(SettingsOnDisk, ASnapshotServesReadsAndKeepsWritesOffTheFile) {
  const QByteArray original = "; kept as it is\n[settings]\nbase_filename=C:\\out\\MyApp.png\n";
  writeFileBytes(path, original);
  // The file is read once here, and every access until DropSnapshot is served from memory.
  Settings().TakeSnapshot();
  // This change on disk after the snapshot must not be seen while the snapshot is held.
  writeFileBytes(path, "[settings]\nbase_filename=changed on disk\n");  // read once: not seen
  EXPECT_EQ(Settings().WindowSetting("base_filename"), "C:\\out\\MyApp.png");
  Settings().SetWindowSetting("base_filename", "D:\\other.png");
  Settings().SetSelectionSetting("180_180", {1, 2, 3, 4});
  EXPECT_EQ(Settings().WindowSetting("base_filename"), "D:\\other.png");  // the run sees its writes
  EXPECT_EQ(Settings().SelectionSetting("180_180"), (TRectF{1, 2, 3, 4}));
  EXPECT_EQ(readFileBytes(path), "[settings]\nbase_filename=changed on disk\n");
  Settings().DropSnapshot();
  // Once the snapshot is dropped, reads go back to the file and see the change made on disk.
  EXPECT_EQ(Settings().WindowSetting("base_filename"), "changed on disk");
}
