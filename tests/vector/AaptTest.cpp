// Every drawable compiled alone by Debian's aapt against Debian's android-framework-res: one small
// res folder per drawable, in the folder the IDE deploys it to, under a manifest whose minimum API
// level is that folder's. A reference to any other resource fails there, as the row with @color
// shows. A machine without aapt fails these tests (scripts/install-deps.sh installs it).
#include "vector/Drawables.h"

#include "Arts.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString Aapt = QStringLiteral("/usr/bin/aapt");
const QString FrameworkRes = QStringLiteral("/usr/share/android-framework-res/framework-res.apk");

QByteArray manifestOf(int minimumApi) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                        "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" "
                        "package=\"org.example.vellumark\">\n"
                        "  <uses-sdk android:minSdkVersion=\"%1\" android:targetSdkVersion=\"%1\"/>\n"
                        "</manifest>\n")
      .arg(minimumApi)
      .toUtf8();
}

struct TAaptRun {
  int ExitCode = -1;
  QString Output;
};

// aapt's verdict on one drawable alone in res/<folder>/.
TAaptRun compileAlone(const QByteArray& xml, const QString& folder, int minimumApi) {
  QTemporaryDir dir;
  const QString res = dir.filePath(QStringLiteral("res/") + folder);
  QDir().mkpath(res);
  writeFileBytes(res + QStringLiteral("/vm_drawable.xml"), xml);
  writeFileBytes(dir.filePath(QStringLiteral("AndroidManifest.xml")), manifestOf(minimumApi));
  QProcess aapt;
  aapt.setProcessChannelMode(QProcess::MergedChannels);
  aapt.start(Aapt, {QStringLiteral("package"), QStringLiteral("-f"), QStringLiteral("-M"),
                    dir.filePath(QStringLiteral("AndroidManifest.xml")), QStringLiteral("-S"), dir.filePath(QStringLiteral("res")),
                    QStringLiteral("-I"), FrameworkRes, QStringLiteral("-F"), dir.filePath(QStringLiteral("out.apk"))});
  if (!aapt.waitForFinished(120000))
    return {-1, QStringLiteral("aapt did not finish: ") + aapt.errorString()};
  return {aapt.exitStatus() == QProcess::NormalExit ? aapt.exitCode() : -1, QString::fromUtf8(aapt.readAll())};
}

// Sources that use everything a drawable may hold: a gradient disk under an even-odd ring, a
// picture for the adaptive background and a dark logo of another ratio.
TDrawableSources fullSources() {
  TVectorArt art = gradientDiskArt();
  art.Shapes.push_back(ringArt().Shapes.front());
  TDrawableSources sources;
  sources.Logo = {art, QRectF(0, 0, 100, 100)};
  sources.Silhouette = {ringArt(), QRectF(0, 0, 100, 100)};
  sources.BackgroundPicture = TArtPart{art, QRectF(0, 25, 100, 50)};
  sources.DarkLogo = TArtPart{art, QRectF(20, 0, 60, 100)};
  sources.SplashBackground = QColor(0x12, 0x34, 0x56);
  return sources;
}

}  // namespace

TEST(Aapt, EveryDrawableCompilesAloneInItsFolder) {
  ASSERT_TRUE(QFileInfo(Aapt).isExecutable()) << "aapt is missing: scripts/install-deps.sh installs it";
  ASSERT_TRUE(QFileInfo::exists(FrameworkRes)) << "android-framework-res is missing: scripts/install-deps.sh installs it";
  const TDrawableSources sources = fullSources();
  TDrawableSources colourBackground = sources;
  colourBackground.BackgroundPicture.reset();
  struct TRow {
    QString what;
    TDrawableKind kind;
    QByteArray xml;
  };
  std::vector<TRow> rows;
  for (TDrawableKind kind : DrawableKinds)
    rows.push_back({drawableCaption(kind), kind, drawableXml(kind, sources).Xml});
  rows.push_back({QStringLiteral("adaptive icon background of a colour"), TDrawableKind::AdaptiveBackground,
                  drawableXml(TDrawableKind::AdaptiveBackground, colourBackground).Xml});
  for (const TRow& row : rows) {
    ASSERT_FALSE(row.xml.isEmpty()) << row.what.toStdString();
    const TAaptRun run = compileAlone(row.xml, drawableFolder(row.kind), drawableFolderApi(row.kind));
    EXPECT_EQ(run.ExitCode, 0) << row.what.toStdString() << " in " << drawableFolder(row.kind).toStdString() << ":\n"
                               << run.Output.toStdString();
  }
}

// The check can fail: the same splash with its colour taken from a colour resource is refused.
TEST(Aapt, ADrawableReferringToAnotherResourceFails) {
  ASSERT_TRUE(QFileInfo(Aapt).isExecutable()) << "aapt is missing: scripts/install-deps.sh installs it";
  QByteArray xml = drawableXml(TDrawableKind::Splash, fullSources()).Xml;
  ASSERT_TRUE(xml.contains("android:color=\"#123456\""));
  xml.replace("android:color=\"#123456\"", "android:color=\"@color/x\"");
  const TAaptRun run = compileAlone(xml, QStringLiteral("drawable"), 23);
  EXPECT_NE(run.ExitCode, 0);
  EXPECT_TRUE(run.Output.contains(QStringLiteral("@color/x"))) << run.Output.toStdString();
}
