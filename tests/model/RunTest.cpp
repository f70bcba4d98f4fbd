#include "catalogue/SizeInfo.h"
#include "imaging/KeptPicture.h"
#include "model/GenerateRun.h"
#include "imaging/PngWriter.h"
#include "imaging/RenderImage.h"
#include "platform/Errors.h"
#include "platform/FileIdentity.h"
#include "support/PngRead.h"
#include "support/ScriptedDialogs.h"
#include "support/SquareArt.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// The classic groups (or as many as asked), each a picture of one colour of its own (red = group
// index x 16 + 8).
QList<TRunGroup> colouredGroups(int count = SizeGroupCount) {
  QList<TRunGroup> groups;
  for (int g = 0; g < count; ++g) {
    TBitmap picture(8, 8);
    picture.Clear(0xFF000000u | quint32(g * 16 + 8) << 16);
    groups.append({QStringLiteral("G%1").arg(g), picture, TRectF{0, 0, 1, 1}});
  }
  return groups;
}

// The files in a folder, by name, with their bytes.
std::map<QString, QByteArray> filesIn(const QString& folder) {
  std::map<QString, QByteArray> files;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::System))
    files[name] = readFileBytes(folder + u'/' + name);
  return files;
}

TOutputPlan planIn(const QString& folder, bool appStoreIcon = false) {
  TRunChoices c;
  c.AppStoreIcon = appStoreIcon;
  c.Folder = QDir::toNativeSeparators(folder);
  c.Stem = QStringLiteral("App");
  return planOutputs(c);
}

}  // namespace

// Every file is made from its own group's picture: the rendering queue and the writes follow the
// one plan, so no image lands under another entry's name.
TEST(Run, WritesEachPlannedFileFromItsOwnGroupsPicture) {
  InitSizeInfos();
  QTemporaryDir dir;
  ScriptedDialogs dialogs;
  const TOutputPlan plan = planIn(dir.path(), true);
  QStringList log;
  QList<std::pair<int, int>> progress;
  TRunDocuments documents;
  ASSERT_TRUE(runGeneration(
      plan, colouredGroups(), dialogs, [&log](const QString& line) { log << line; },
      [&progress](int done, int total) { progress.append({done, total}); }, documents));
  const int files = ClassicFileCount + 1;  // and the App Store icon
  ASSERT_EQ(plan.Pngs.size(), files);
  for (const TPlannedOutput& o : plan.Pngs) {
    const DecodedPng png = readPngFile(o.Path);
    ASSERT_TRUE(png.ok) << o.Path.toStdString();
    EXPECT_EQ(png.width, o.Width);
    EXPECT_EQ(png.height, o.Height);
    EXPECT_EQ(png.pixel(o.Width / 2, o.Height / 2)[0], o.Group * 16 + 8) << o.FileName.toStdString();
  }
  EXPECT_TRUE(QFileInfo::exists(plan.AndroidOptset));
  EXPECT_TRUE(QFileInfo::exists(plan.iOSOptset));
  // The log: a line per group, a line per file, in plan order.
  EXPECT_EQ(log.first(), QStringLiteral("Generating images..."));
  EXPECT_EQ(log.last(), QStringLiteral("Operation complete."));
  EXPECT_EQ(log.size(), 1 + SizeGroupCount + files + 1);
  EXPECT_EQ(log[1], QStringLiteral("   Generating G0 images..."));
  EXPECT_EQ(log[2], QStringLiteral("      ") + plan.Pngs[0].Path);
  // Progress before each file and once at the end.
  ASSERT_EQ(progress.size(), files + 1);
  EXPECT_EQ(progress.first(), std::make_pair(0, files));
  EXPECT_EQ(progress.last(), std::make_pair(files, files));
}

// The overwrite question: a file kept is logged as skipped and still named in the option set;
// Cancel ends the run before the next file and saves no option set.
TEST(Run, AsksBeforeOverwritingAndStopsAtCancel) {
  InitSizeInfos();
  QTemporaryDir dir;
  const TOutputPlan plan = planIn(dir.path());
  writeFileBytes(plan.Pngs[0].Path, "old");
  writeFileBytes(plan.Pngs[2].Path, "old");
  {
    ScriptedDialogs dialogs;
    dialogs.Answers << mrNo << mrCancel;
    QStringList log;
    TRunDocuments documents;
    EXPECT_FALSE(runGeneration(
        plan, colouredGroups(), dialogs, [&log](const QString& line) { log << line; }, [](int, int) {}, documents));
    ASSERT_EQ(dialogs.Questions.size(), 2);
    EXPECT_EQ(dialogs.Questions[0].Text, plan.Pngs[0].Path + QStringLiteral(" exists.  Overwrite?"));
    EXPECT_EQ(readFileBytes(plan.Pngs[0].Path), QByteArray("old"));
    EXPECT_EQ(readFileBytes(plan.Pngs[2].Path), QByteArray("old"));
    EXPECT_TRUE(readPngFile(plan.Pngs[1].Path).ok);
    EXPECT_FALSE(QFileInfo::exists(plan.Pngs[3].Path));
    EXPECT_FALSE(QFileInfo::exists(plan.iOSOptset));
    EXPECT_TRUE(log.contains(QStringLiteral("      %1 exists.  Skipping.").arg(plan.Pngs[0].Path)));
    EXPECT_NE(log.last(), QStringLiteral("Operation complete."));
  }
  {
    // Yes to All holds for the rest of the run.
    ScriptedDialogs dialogs;
    dialogs.Answers << mrYesToAll;
    TRunDocuments documents;
    EXPECT_TRUE(runGeneration(plan, colouredGroups(), dialogs, [](const QString&) {}, [](int, int) {}, documents));
    EXPECT_EQ(dialogs.Questions.size(), 1);
    EXPECT_TRUE(readPngFile(plan.Pngs[2].Path).ok);
    EXPECT_TRUE(documents.iOS->OwnerDocument()->SaveToXML().contains(plan.Pngs[0].Path.toUtf8()));
  }
}

// The run itself never writes a file it reads, nor one file twice, even when nothing checked the
// setup before: it stops before its first file, with the check's words. A file system in user
// space (FUSE) may show a file under another identity: the seam in platform/FileIdentity shows the
// files under "fuse/" so, and an output holding a picture's or the settings file's bytes is then
// refused as one that may be that file. An output of the same length with other bytes is another
// file, and is replaced.
TEST(Run, RefusesAPlanWithFilesInTheWayBeforeWritingAnything) {
  InitSizeInfos();
  QTemporaryDir dir;
  const QString src = dir.filePath("src"), fuse = dir.filePath("fuse");
  ASSERT_TRUE(QDir().mkpath(src));
  ASSERT_TRUE(QFile::link(src, fuse));
  setFileIdentityTestHook([fuse](const QString& path, TFileIdentity& identity) {
    if (path.startsWith(fuse + u'/'))
      identity.Device ^= 1;
  });
  const auto noHook = qScopeGuard([] { setFileIdentityTestHook({}); });
  struct Case {
    const char* what;
    QString folder;  // of the plan
    std::function<void(TOutputPlan&, QList<TRunGroup>&)> prepare;
    std::function<QString(const TOutputPlan&)> message;  // empty: the run goes on
  };
  const Case cases[] = {
      {"a group's picture under another spelling", src,
       [&](TOutputPlan& plan, QList<TRunGroup>& groups) {
         writeFileBytes(plan.Pngs[5].Path, "the picture");
         groups[3].Picture = src + "/../src/" + plan.Pngs[5].FileName;
       },
       [&](const TOutputPlan& plan) { return overwritesSourceMessage(src + "/../src/" + plan.Pngs[5].FileName); }},
      {"a group's picture through a mount", fuse,
       [&](TOutputPlan& plan, QList<TRunGroup>& groups) {
         writeFileBytes(plan.Pngs[5].Path, "the picture");
         groups[3].Picture = src + "/" + plan.Pngs[5].FileName;
       },
       [&](const TOutputPlan& plan) {
         return sameBytesMessage(plan.Pngs[5].Path, src + "/" + plan.Pngs[5].FileName, false);
       }},
      {"the settings file through a mount", fuse,
       [&](TOutputPlan& plan, QList<TRunGroup>&) {
         writeFileBytes(plan.iOSOptset, "[settings]\n");
         plan.Choices.SettingsFile = src + "/App.ios.optset";
       },
       [&](const TOutputPlan& plan) { return sameBytesMessage(plan.iOSOptset, src + "/App.ios.optset", true); }},
      {"the settings file among the outputs", src,
       [&](TOutputPlan& plan, QList<TRunGroup>&) {
         writeFileBytes(plan.AndroidOptset, "[settings]\n");
         plan.Choices.SettingsFile = plan.AndroidOptset;
       },
       [&](const TOutputPlan& plan) { return overwritesSettingsMessage(plan.AndroidOptset); }},
      {"two outputs that are one file through a link", src,
       [&](TOutputPlan& plan, QList<TRunGroup>&) {
         writeFileBytes(plan.Pngs[4].Path, "old");
         ASSERT_TRUE(QFile::link(plan.Pngs[4].Path, plan.Pngs[8].Path));
       },
       [&](const TOutputPlan& plan) { return sameOutputMessage(plan.Pngs[4].Path, plan.Pngs[8].Path); }},
      {"an output of the picture's length with other bytes", fuse,
       [&](TOutputPlan& plan, QList<TRunGroup>& groups) {
         writeFileBytes(plan.Pngs[5].Path, "the pictur!");
         writeFileBytes(dir.filePath("picture.png"), "the picture");
         groups[3].Picture = dir.filePath("picture.png");
       },
       [&](const TOutputPlan&) { return QString(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& name : QDir(src).entryList(QDir::Files | QDir::System))
      ASSERT_TRUE(QFile::remove(src + "/" + name));
    TOutputPlan plan = planIn(c.folder);
    QList<TRunGroup> groups = colouredGroups();
    c.prepare(plan, groups);
    const std::map<QString, QByteArray> before = filesIn(src);
    ScriptedDialogs dialogs;
    dialogs.Answers << mrYesToAll;
    QStringList log;
    TRunDocuments documents;
    const QString message = c.message(plan);
    try {
      runGeneration(plan, groups, dialogs, [&log](const QString& line) { log << line; }, [](int, int) {}, documents);
      EXPECT_TRUE(message.isEmpty()) << "the run went on";
      EXPECT_EQ(log.last(), "Operation complete.");
      EXPECT_TRUE(readPngFile(plan.Pngs[5].Path).ok) << "replaced";
      continue;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), message);
    }
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(dialogs.Questions.isEmpty());
    EXPECT_TRUE(filesIn(src) == before);
  }
  EXPECT_EQ(readFileBytes(dir.filePath("picture.png")), "the picture");
}

// A file that serves several properties is written once and named under each of them, in the
// option set of its devices.
TEST(Run, NamesAFileUnderEveryPropertyThePlanGivesIt) {
  QTemporaryDir dir;
  TRunChoices c;
  c.FileSet = TFileSet::Current;
  c.Folder = QDir::toNativeSeparators(dir.path());
  c.Stem = QStringLiteral("App");
  const TOutputPlan plan = planOutputs(c);
  ScriptedDialogs dialogs;
  TRunDocuments documents;
  ASSERT_TRUE(runGeneration(plan, colouredGroups(AllGroupCount), dialogs, [](const QString&) {}, [](int, int) {},
                            documents, squareArt));
  const QByteArray iOS = readFileBytes(plan.iOSOptset);
  const QByteArray android = readFileBytes(plan.AndroidOptset);
  const auto element = [](const char* name, const QString& file) {
    return QStringLiteral("<%1>%2</%1>").arg(QString::fromLatin1(name), file).toUtf8();
  };
  const QString icon120 = QDir(dir.path()).filePath(QStringLiteral("App120x120.png"));
  const QString at40 = QDir(dir.path()).filePath(QStringLiteral("App40x40.png"));
  const QString launch = QDir(dir.path()).filePath(QStringLiteral("AppLaunch400x400.png"));
  for (const auto& [name, file] : {std::pair{"iPhone_AppIcon120", icon120}, std::pair{"iPhone_Spotlight120", icon120},
                                   std::pair{"iPhone_Notification40", at40}, std::pair{"iPad_Notification40", at40},
                                   std::pair{"iPhone_Launch2x", launch}, std::pair{"iPad_Launch2x", launch}})
    EXPECT_TRUE(iOS.contains(element(name, QDir::toNativeSeparators(file)))) << name;
  EXPECT_TRUE(iOS.contains("<iOS_AppStore1024>"));
  EXPECT_TRUE(android.contains(
      element("Android_NotificationIcon48", QDir::toNativeSeparators(QDir(dir.path()).filePath("AppNotification48x48.png")))));
  EXPECT_FALSE(android.contains("iPhone_") || iOS.contains("Android_"));
  EXPECT_EQ(QDir(dir.path()).entryList({"*.png"}, QDir::Files).size(), plan.Pngs.size());
}

// Groups that keep only copies of their pictures (one file each, thirteen pictures, none held whole)
// get the files of their own pictures, byte for byte those drawn from the pictures held: the run
// decodes each picture again as its group's files are rendered, a picture shown by two groups once.
TEST(Run, PicturesDecodedAgainGiveTheFilesOfThePicturesShown) {
  InitSizeInfos();
  QTemporaryDir dir;
  const qint64 budget = setKeptWholeBudget(0);
  QList<TBitmap> pictures;
  QList<TRunGroup> groups;
  const TRectF zoom{0.05f, 0.1f, 0.9f, 0.95f};
  for (int g = 0; g < SizeGroupCount; ++g) {
    QImage image(90 + g, 70 - g, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        image.setPixel(x, y, qRgba(x * 3, y * 3 + g, (x * y + g) & 0xff, (x + y + g) % 7 ? 255 : 100));
    const QString path = dir.filePath(QStringLiteral("g%1.png").arg(g));
    ASSERT_TRUE(image.save(path));
    pictures.append(TBitmap());
    pictures.last().Assign(image);
    groups.append({QStringLiteral("G%1").arg(g), TKeptPicture::Load(path, {8, 8}), zoom, path});
  }
  // The same picture in two groups.
  groups[7].Source = groups[6].Source;
  pictures[7] = pictures[6];
  ScriptedDialogs dialogs;
  TRunDocuments documents;
  const TOutputPlan plan = planIn(dir.filePath("out"));
  ASSERT_TRUE(QDir().mkpath(dir.filePath("out")));
  ASSERT_TRUE(runGeneration(plan, groups, dialogs, [](const QString&) {}, [](int, int) {}, documents));
  setKeptWholeBudget(budget);
  ASSERT_EQ(plan.Pngs.size(), ClassicFileCount);
  for (const TPlannedOutput& o : plan.Pngs)
    EXPECT_EQ(readFileBytes(o.Path), encodePng(renderImage(pictures[o.Group], o.Width, o.Height, zoom).Image()))
        << o.FileName.toStdString();
}

namespace {

TOutputPlan androidCurrentPlan(const QString& folder) {
  TRunChoices c;
  c.FileSet = TFileSet::Current;
  c.iPhone = c.iPad = false;
  c.AndroidBackground = 0xFF123456u;
  c.Folder = QDir::toNativeSeparators(folder);
  c.Stem = QStringLiteral("App");
  return planOutputs(c);
}

}  // namespace

// The drawables are written after the PNG files under a heading of their own, each asked about and
// logged like a PNG file (one that exists and is kept is still named), counted in the progress, and
// named in the Android option set with the switches that make the IDE deploy them and the splash's
// colours.
TEST(Run, WritesTheDrawablesAfterThePngFilesAndNamesThemWithTheirSwitches) {
  QTemporaryDir dir;
  const TOutputPlan plan = androidCurrentPlan(dir.path());
  ASSERT_EQ(plan.Drawables.size(), 8);
  const QString kept = plan.Drawables[3].Path;
  writeFileBytes(kept, "kept");
  ScriptedDialogs dialogs;
  dialogs.Answers.enqueue(mrNo);
  QStringList log;
  QList<std::pair<int, int>> progress;
  TRunDocuments documents;
  ASSERT_TRUE(runGeneration(
      plan, colouredGroups(AllGroupCount), dialogs, [&log](const QString& line) { log << line; },
      [&progress](int done, int total) { progress.append({done, total}); }, documents, squareArt));
  QStringList expectedEnd = {QStringLiteral("      ") + plan.Pngs.last().Path, "   Generating Android drawables..."};
  for (const TPlannedDrawable& d : plan.Drawables)
    expectedEnd << (d.Path == kept ? QStringLiteral("      %1 exists.  Skipping.") : QStringLiteral("      %1")).arg(d.Path);
  expectedEnd << "Operation complete.";
  EXPECT_EQ(log.mid(log.size() - expectedEnd.size()), expectedEnd);
  const int total = int(plan.Pngs.size()) + 8;
  EXPECT_EQ(progress.size(), total + 1);
  EXPECT_EQ(progress.last(), std::make_pair(total, total));
  EXPECT_EQ(progress[total - 1], std::make_pair(total - 1, total));
  for (const TPlannedDrawable& d : plan.Drawables)
    EXPECT_TRUE(readFileBytes(d.Path).startsWith(d.Path == kept ? "kept" : "<?xml")) << d.FileName.toStdString();
  const QByteArray android = readFileBytes(plan.AndroidOptset);
  QByteArray expected;
  for (const TPlannedDrawable& d : plan.Drawables)
    expected += QStringLiteral("    <%1>%2</%1>\n").arg(d.AndroidName, d.Path).toUtf8();
  expected += "    <IncludeAndroid_AdaptiveIcon>true</IncludeAndroid_AdaptiveIcon>\n"
              "    <IncludeAndroid_VectorizedSplash>true</IncludeAndroid_VectorizedSplash>\n"
              "    <IncludeAndroid_VectorizedNotificationIcon>true</IncludeAndroid_VectorizedNotificationIcon>\n"
              "    <Android_BackgroundColor>#123456</Android_BackgroundColor>\n"
              "    <Android_DarkBackgroundColor>#000000</Android_DarkBackgroundColor>\n"
              "  </PropertyGroup>";
  EXPECT_TRUE(android.contains(expected)) << android.toStdString();
}

// A drawable that cannot be made ends the run before anything is written, with its path and reason;
// so does a run whose adaptive background picture changed since it was loaded.
TEST(Run, ADrawableThatCannotBeMadeStopsTheRunBeforeAnyFile) {
  QTemporaryDir dir;
  ScriptedDialogs dialogs;
  TRunDocuments documents;
  QStringList log;
  const auto run = [&](const TOutputPlan& plan, const QList<TRunGroup>& groups, const TArtMaker& art) {
    try {
      runGeneration(plan, groups, dialogs, [&log](const QString& line) { log << line; }, [](int, int) {}, documents, art);
    } catch (const Exception& e) {
      return e.Message();
    }
    return QString();
  };
  const QString out = dir.filePath("out");
  ASSERT_TRUE(QDir().mkpath(out));
  const TOutputPlan plan = androidCurrentPlan(out);
  const auto refused = [](auto&&...) { return TArtOutcome{{}, QStringLiteral("too detailed")}; };
  EXPECT_EQ(run(plan, colouredGroups(AllGroupCount), refused),
            QStringLiteral("Drawable %1 cannot be made: too detailed").arg(plan.Drawables.first().Path));

  TRunChoices c = plan.Choices;
  c.AdaptiveBackgroundPicture = true;
  QList<TRunGroup> groups = colouredGroups(AllGroupCount);
  const QString picture = dir.filePath("background.png");
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(picture));
  groups[AdaptiveBackgroundGroup].Source = TKeptPicture::Load(picture, {4, 4});
  image.fill(Qt::green);
  ASSERT_TRUE(image.save(picture));
  EXPECT_EQ(run(planOutputs(c), groups, squareArt), pictureChangedMessage(picture));
  EXPECT_TRUE(log.isEmpty());
  EXPECT_TRUE(QDir(out).isEmpty());
}
