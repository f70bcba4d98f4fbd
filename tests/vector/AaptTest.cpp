// Every drawable compiled alone by Debian's aapt against Debian's android-framework-res: one small
// res folder per drawable, in the folder the IDE deploys it to, under a manifest whose minimum API
// level is that folder's. A reference to any other resource fails there, as the row with @color
// shows. A machine without aapt fails these tests (scripts/install-deps.sh installs it).
#include "vector/Drawables.h"

#include "Arts.h"
#include "support/Aapt.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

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
  ASSERT_TRUE(QFileInfo(AaptProgram).isExecutable()) << "aapt is missing: scripts/install-deps.sh installs it";
  ASSERT_TRUE(QFileInfo::exists(AaptFrameworkRes)) << "android-framework-res is missing: scripts/install-deps.sh installs it";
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
    const TAaptRun run = compileDrawableAlone(row.xml, drawableFolder(row.kind), drawableFolderApi(row.kind));
    EXPECT_EQ(run.ExitCode, 0) << row.what.toStdString() << " in " << drawableFolder(row.kind).toStdString() << ":\n"
                               << run.Output.toStdString();
  }
}

// The check can fail: the same splash with its colour taken from a colour resource is refused.
TEST(Aapt, ADrawableReferringToAnotherResourceFails) {
  ASSERT_TRUE(QFileInfo(AaptProgram).isExecutable()) << "aapt is missing: scripts/install-deps.sh installs it";
  QByteArray xml = drawableXml(TDrawableKind::Splash, fullSources()).Xml;
  ASSERT_TRUE(xml.contains("android:color=\"#123456\""));
  xml.replace("android:color=\"#123456\"", "android:color=\"@color/x\"");
  const TAaptRun run = compileDrawableAlone(xml, QStringLiteral("drawable"), 23);
  EXPECT_NE(run.ExitCode, 0);
  EXPECT_TRUE(run.Output.contains(QStringLiteral("@color/x"))) << run.Output.toStdString();
}
