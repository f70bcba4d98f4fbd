// SVG pictures in the groups: loaded at the size rule's size, refused with the scan's reason, the
// run's PNG files drawn from the vector at their own size, and the drawables made of the SVG's own
// shapes.
#include "catalogue/SizeInfo.h"
#include "imaging/ImageDecode.h"
#include "imaging/RenderImage.h"
#include "model/AndroidDrawables.h"
#include "model/GenerateRun.h"
#include "model/GroupWarnings.h"
#include "model/RatioGroup.h"
#include "model/Validation.h"
#include "model/VectorPictures.h"
#include "platform/Errors.h"
#include "support/Aapt.h"
#include "support/PngRead.h"
#include "support/ScriptedDialogs.h"
#include "support/SquareArt.h"
#include "support/TestFiles.h"
#include "vector/DrawableRender.h"
#include "vector/PathData.h"
#include "vector/SvgRaster.h"
#include "vector/SvgRecord.h"
#include "vector/SvgScan.h"
#include "vector/SvgTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QXmlStreamReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace {

// A logo on a transparent ground: a gradient disc, a square and a thin stroked diagonal (which a
// reduced raster blurs), 64 user units drawn on 256 x 256 pixels.
const QByteArray Logo = svgOf(R"~(<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#1060c0"/><stop offset="1" stop-color="#40c0a0"/></linearGradient></defs>
    <circle cx="28" cy="30" r="22" fill="url(#g)"/>
    <rect x="36" y="8" width="20" height="20" fill="#e04020" fill-opacity="0.8"/>
    <path d="M8 56 L56 50" stroke="#202020" stroke-width="1.5"/>)~",
                              R"~(width="256" height="256" viewBox="0 0 64 64")~");

// The same logo on an opaque ground: its silhouette has no alpha to come from.
const QByteArray OpaqueLogo = svgOf(R"~(<rect width="64" height="64" fill="#f0f0f0"/>
    <circle cx="32" cy="32" r="20" fill="#101010"/>)~",
                                    R"~(width="128" height="128" viewBox="0 0 64 64")~");

QString written(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  writeFileBytes(path, bytes);
  return path;
}

TKeptPicture loaded(const QString& path) {
  useVectorPictures();
  return TKeptPicture::Load(path, QSize());
}

// A written PNG file as premultiplied pixels.
QImage pngImage(const QString& path) {
  const DecodedPng png = readPngFile(path);
  if (!png.ok)
    return {};
  QImage image(png.rgba.data(), png.width, png.height, png.width * 4, QImage::Format_RGBA8888);
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The picture the vector gives at an output's size, finished with the output's look.
QImage expectedOutput(const QByteArray& svg, const TKeptPicture& picture, const TPlannedOutput& o,
                      const TRunChoices& choices) {
  QImage drawn = renderSvgPart(svg, svgPartOf(picture, TRectF{0, 0, 1, 1}), QSize(o.Width, o.Height)).Image;
  for (int y = 0; y < drawn.height(); ++y)
    finishRow(reinterpret_cast<uint32_t*>(drawn.scanLine(y)), drawn.width(), renderLookOf(o, choices));
  return drawn;
}

// The largest difference of one channel between two premultiplied pictures of one size.
int largestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (const int shift : {0, 8, 16, 24})
        largest = std::max(largest, std::abs(int(p >> shift & 0xFF) - int(q >> shift & 0xFF)));
    }
  return largest;
}

}  // namespace

// The picture is the raster of the size rule's size, wherever a group loads it (also by its
// content under another name), and it passes the check as any picture.
TEST(SvgPicture, LoadsAtItsSizeRuleSizeAndPassesTheCheck) {
  QTemporaryDir dir;
  const struct {
    const char* name;
    QByteArray svg;
    QSize size;
  } cases[] = {
      {"logo.svg", Logo, {256, 256}},
      {"wide.SVG", svgOf("<rect width='10' height='5'/>", "viewBox='0 0 300 150'"), {300, 150}},
      {"unsized.svg", svgOf("<rect width='10' height='5'/>", ""), {1024, 1024}},
      {"named-as.png", svgOf("<rect width='10' height='5'/>", "width='40' height='30'"), {40, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRatioGroup group = ratioGroupOf(sizetables::SquareGroup);
    const QString path = written(dir, QString::fromLatin1(c.name), c.svg);
    ASSERT_NO_THROW(loadGroupPicture(group, path));
    EXPECT_EQ(QSize(group.Picture.Width(), group.Picture.Height()), c.size);
    EXPECT_EQ(group.Picture.SizeInFile(), c.size);
    group.SelectRect = group.DefaultSelection();
    const TGroupCheck check = groupCheckOf(group, false);
    EXPECT_TRUE(check.HasPicture);
    EXPECT_EQ(check.PictureFault, QString());
    // Its files are drawn at their own size from the shapes: a small picture enlarges nothing.
    EXPECT_EQ(groupWarnings(group, {QSize(2048, 2048)}, false, false).Enlarged, QString());
  }
  EXPECT_TRUE(readablePictureExtensions().contains(QStringLiteral("svg")));
}

// A file the scan refuses, or one too much to draw, is a failed load naming the file, with the
// reason; the group keeps the picture it had.
TEST(SvgPicture, ARefusedSvgFailsToLoadWithItsReason) {
  QTemporaryDir dir;
  const QByteArray doctype = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY e \"x\">]>\n" + Logo;
  const QByteArray image = svgOf("<image width='10' height='10' href='data:image/png;base64,AAAA'/>");
  TRatioGroup group = ratioGroupOf(sizetables::SquareGroup);
  loadGroupPicture(group, written(dir, "good.svg", Logo));
  for (const QByteArray& refused : {doctype, image, QByteArray("<svg")}) {
    const QString path = written(dir, "refused.svg", refused);
    const QString reason = scanSvg(refused).Problem;
    ASSERT_FALSE(reason.isEmpty());
    try {
      loadGroupPicture(group, path);
      ADD_FAILURE() << "loaded " << refused.toStdString();
    } catch (const EBitmapError& e) {
      EXPECT_EQ(e.Message(), loadingBitmapFailedMessage(path, reason));
    }
    EXPECT_EQ(group.Filename, dir.filePath("good.svg"));
  }
  // 160 shapes the size of an 8192 px picture are more than is drawn for one picture: refused at
  // once, before they are drawn (a minute's work on this machine).
  QByteArray layers;
  for (int i = 0; i < 160; ++i)
    layers += "<rect width='8192' height='8192' fill-opacity='0.5'/>";
  const QString heavy = written(dir, "heavy.svg", svgOf(layers, "width='8192' height='8192'"));
  QElapsedTimer timer;
  timer.start();
  try {
    loadGroupPicture(group, heavy);
    ADD_FAILURE() << "a picture of 160 layers of 8192 x 8192 pixels was drawn";
  } catch (const EBitmapError& e) {
    EXPECT_EQ(e.Message(), loadingBitmapFailedMessage(heavy, svgTooMuchWorkReason(160 * 8192.0 * 8192)));
  }
  EXPECT_LT(timer.elapsed(), 5000);
}

// Every PNG file of a group whose picture is an SVG is the vector drawn at the file's own size, with
// the output's look (the App Store icon opaque over its background, notification icons white), not
// the large raster reduced; the other groups' files are made from their rasters as before.
TEST(SvgPicture, TheRunDrawsEachPngFromTheVectorAtItsOwnSize) {
  InitSizeInfos();
  QTemporaryDir dir;
  const QString path = written(dir, "logo.svg", Logo);
  const TKeptPicture picture = loaded(path);
  QList<TRunGroup> groups;
  for (int g = 0; g < AllGroupCount; ++g) {
    TBitmap plain(8, 8);
    plain.Clear(0xFF336699u);
    groups.append({QStringLiteral("G%1").arg(g), plain, TRectF{0, 0, 1, 1}});
  }
  for (const int g : {sizetables::SquareGroup, NotificationGroup})
    groups[g] = {QStringLiteral("SVG"), picture, TRectF{0, 0, 1, 1}, path};
  TRunChoices c;
  c.FileSet = TFileSet::Current;
  c.AppStoreIcon = true;
  c.AppStoreBackground = 0xFF00FF00u;
  c.Smooth = true;
  c.Folder = QDir::toNativeSeparators(dir.filePath("out"));
  c.Stem = QStringLiteral("App");
  QDir().mkpath(c.Folder);
  const TOutputPlan plan = planOutputs(c);
  ScriptedDialogs dialogs;
  TRunDocuments documents;
  ASSERT_TRUE(runGeneration(plan, groups, dialogs, [](const QString&) {}, [](int, int) {}, documents, squareArt));

  int fromSvg = 0;
  for (const TPlannedOutput& o : plan.Pngs) {
    SCOPED_TRACE(o.FileName.toStdString());
    const QImage file = pngImage(o.Path);
    ASSERT_EQ(file.size(), QSize(o.Width, o.Height));
    if (o.Group != sizetables::SquareGroup && o.Group != NotificationGroup) {
      EXPECT_EQ(file.pixel(0, 0), 0xFF336699u);
      continue;
    }
    ++fromSvg;
    EXPECT_EQ(file, expectedOutput(Logo, picture, o, c));
  }
  EXPECT_EQ(fromSvg, 21);  // 16 icons and the App Store icon of the 1:1 group, 5 notification icons

  // The smallest icon is sharp: reducing the 256 px raster smoothly gives other pixels.
  const QList<TPlannedOutput> icons = plan.OfGroup(sizetables::SquareGroup);
  const TPlannedOutput smallest = *std::min_element(icons.begin(), icons.end(), [](const auto& a, const auto& b) {
    return a.Width < b.Width;
  });
  const QImage reduced = renderImage(picture.Whole(), smallest.Width, smallest.Height, TRectF{0, 0, 1, 1}, true).Image();
  EXPECT_GE(largestDifference(pngImage(smallest.Path), reduced), 24) << smallest.Width;
}

// The drawables of an SVG picture carry its own shapes: in colour as recorded, as a silhouette the
// same shapes in white with their alpha, the selection in the picture's pixels; an SVG opaque all
// over its selection is traced from its luminance instead.
TEST(SvgPicture, ItsArtIsTheSvgsOwnShapes) {
  QTemporaryDir dir;
  const TKeptPicture picture = loaded(written(dir, "logo.svg", Logo));
  const TSvgArt read = readSvgArt(Logo);
  ASSERT_EQ(read.Problem, QString());
  const TRectF zoom{0.25f, 0.5f, 0.75f, 1.0f};

  const TArtOutcome colour = pictureArtPart(picture, zoom, TArtLook::Colour);
  ASSERT_EQ(colour.Error, QString());
  EXPECT_EQ(colour.Part.Art.Shapes.size(), read.Art.Shapes.size());
  EXPECT_EQ(colour.Part.Selection, QRectF(64, 128, 128, 128));
  EXPECT_EQ(artImage(colour.Part.Art, QSize(256, 256)), artImage(read.Art, QSize(256, 256)));

  const TArtOutcome silhouette = pictureArtPart(picture, zoom, TArtLook::Silhouette);
  ASSERT_EQ(silhouette.Error, QString());
  ASSERT_EQ(silhouette.Part.Art.Shapes.size(), read.Art.Shapes.size());
  const QImage white = artImage(silhouette.Part.Art, QSize(256, 256));
  const QImage drawn = artImage(read.Art, QSize(256, 256));
  for (int y = 0; y < 256; y += 3)
    for (int x = 0; x < 256; x += 3) {
      const QColor p = white.pixelColor(x, y);
      ASSERT_EQ(p.alpha(), drawn.pixelColor(x, y).alpha()) << x << "," << y;
      // White, as far as premultiplied pixels of little alpha can tell.
      ASSERT_TRUE(p.alpha() < 16 || std::min({p.red(), p.green(), p.blue()}) >= 250) << x << "," << y;
    }

  const TKeptPicture opaque = loaded(written(dir, "opaque.svg", OpaqueLogo));
  const TArtOutcome traced = pictureArtPart(opaque, TRectF{0, 0, 1, 1}, TArtLook::Silhouette);
  ASSERT_EQ(traced.Error, QString());
  ASSERT_FALSE(traced.Part.Art.IsEmpty());
  const QImage ink = artImage(traced.Part.Art, QSize(64, 64));
  EXPECT_EQ(qAlpha(ink.pixel(32, 32)), 255) << "the dark disc is ink";
  EXPECT_EQ(qAlpha(ink.pixel(3, 3)), 0) << "the light ground is not";
}

// The foreground drawable of an SVG logo holds one path a shape, and drawn back it is librsvg's
// rendering of the SVG.
TEST(SvgPicture, TheForegroundDrawableDrawsAsLibrsvgDrawsTheSvg) {
  QTemporaryDir dir;
  const TKeptPicture picture = loaded(written(dir, "logo.svg", Logo));
  TRunChoices c;
  c.FileSet = TFileSet::Current;
  c.iPhone = c.iPad = false;
  c.AdaptiveScale = 100;
  c.Folder = QDir::toNativeSeparators(dir.path());
  c.Stem = QStringLiteral("App");
  const TOutputPlan plan = planOutputs(c);
  TDrawablePictures pictures;
  pictures.Logo = picture;
  pictures.LogoZoom = TRectF{0, 0, 1, 1};
  const QList<TDrawableFile> files = makeDrawables(plan, pictures, pictureArtPart);
  const auto foreground = std::find_if(files.begin(), files.end(), [](const TDrawableFile& f) {
    return f.Planned.Kind == TDrawableKind::AdaptiveForeground;
  });
  ASSERT_NE(foreground, files.end());
  ASSERT_EQ(foreground->Error, QString());
  EXPECT_EQ(foreground->Xml.count("<path "), qsizetype(readSvgArt(Logo).Art.Shapes.size()));
  // At 100 percent the logo fills the 108 dp layer: drawn at 2 px a dp, 216 x 216 pixels.
  const TDrawableImage drawn = renderDrawable(foreground->Xml, QSize(216, 216), 2);
  ASSERT_EQ(drawn.Error, QString());
  const double difference = meanDifference(drawn.Image, rsvgRendering(Logo, QSize(216, 216)));
  EXPECT_LT(difference, 1.0);
  std::cout << "foreground against rsvg-convert: " << difference << '\n';
}

// Every drawable of a run, from an SVG logo (its own shapes, gradients and strokes) and from a
// traced picture, is one Android accepts: each compiles alone with aapt in its folder at its
// folder's API level, and each path's data keeps Android's rules.
TEST(SvgPicture, EveryDrawableOfARunCompilesAloneAndKeepsThePathDataRules) {
  ASSERT_TRUE(QFileInfo(AaptProgram).isExecutable()) << "aapt is missing: scripts/install-deps.sh installs it";
  QTemporaryDir dir;
  QImage traced(120, 120, QImage::Format_ARGB32);
  traced.fill(Qt::transparent);
  {
    QPainter painter(&traced);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(220, 30, 40));
    painter.drawEllipse(QRectF(10, 10, 100, 100));
    painter.setBrush(QColor(20, 60, 200));
    painter.drawRect(QRectF(40, 40, 40, 40));
  }
  const QString png = dir.filePath("logo.png");
  ASSERT_TRUE(traced.save(png));
  TRunChoices c;
  c.FileSet = TFileSet::Current;
  c.Folder = QDir::toNativeSeparators(dir.path());
  c.Stem = QStringLiteral("App");
  const TOutputPlan plan = planOutputs(c);
  ASSERT_EQ(plan.Drawables.size(), 8);
  for (const QString& logo : {written(dir, "logo.svg", Logo), png}) {
    SCOPED_TRACE(logo.toStdString());
    TDrawablePictures pictures;
    pictures.Logo = loaded(logo);
    pictures.LogoZoom = TRectF{0, 0, 1, 1};
    for (const TDrawableFile& file : makeDrawables(plan, pictures, pictureArtPart)) {
      SCOPED_TRACE(file.Planned.FileName.toStdString());
      ASSERT_EQ(file.Error, QString());
      const TAaptRun run =
          compileDrawableAlone(file.Xml, drawableFolder(file.Planned.Kind), drawableFolderApi(file.Planned.Kind));
      EXPECT_EQ(run.ExitCode, 0) << run.Output.toStdString();
      int paths = 0;
      for (QXmlStreamReader xml(file.Xml); !xml.atEnd();) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
          continue;
        const QString data = xml.attributes().value(QStringLiteral("android:pathData")).toString();
        if (data.isEmpty())
          continue;
        ++paths;
        EXPECT_EQ(pathDataProblem(data), QString()) << data.toStdString();
      }
      EXPECT_GT(paths, 0);
    }
  }
}
