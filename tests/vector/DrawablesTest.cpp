#include "vector/Drawables.h"

#include "Arts.h"
#include "vector/DrawableRender.h"
#include "vector/PathData.h"

#include <QPainter>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

TDrawableSources sourcesOf(const TVectorArt& art, const QRectF& selection) {
  TDrawableSources sources;
  sources.Logo = {art, selection};
  sources.Silhouette = {art, selection};
  return sources;
}

// A red art of 200 x 100 with a blue band over the left 30 % of the selection, so that where the
// selection lands, its scale and its side are all seen in the pixels.
TArtPart bandedPart(const QRectF& selection) {
  TVectorArt art = filledArt(200, 100, Qt::red);
  art.Shapes.push_back(solidShape(rectPath(QRectF(0, 0, selection.left() + 0.3 * selection.width(), 100)), Qt::blue));
  return {art, selection};
}

bool near(const QColor& a, const QColor& b, int tolerance = 2) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

QColor pixelAt(const QImage& image, const QPointF& at) {
  return image.pixelColor(int(std::floor(at.x())), int(std::floor(at.y())));
}

}  // namespace

// Where a selection lands in each drawable: its rectangle in dp (worked out by hand), drawn back
// and looked at 2 px inside and outside each edge and on both sides of the band's edge.
TEST(Drawables, TheSelectionLandsWhereEachCanvasPutsIt) {
  const QRectF square(50, 0, 100, 100), wide(50, 25, 100, 50), tall(75, 0, 50, 100);
  const struct {
    const char* what;
    TDrawableKind kind;
    QRectF selection;
    int scalePercent;
    QRectF expectedDp;
    QSizeF imageDp;      // the vector's canvas, or the screen a layer-list is drawn on
    double pixelsPerDp;
    QColor outside;      // what shows beside the selection
  } cases[] = {
      {"foreground, square, 61 %", TDrawableKind::AdaptiveForeground, square, 61, {21.06, 21.06, 65.88, 65.88}, {108, 108}, 4, Qt::transparent},
      {"foreground, wide, 67 %", TDrawableKind::AdaptiveForeground, wide, 67, {17.82, 35.91, 72.36, 36.18}, {108, 108}, 4, Qt::transparent},
      {"monochrome, tall, 61 %", TDrawableKind::AdaptiveMonochrome, tall, 61, {37.53, 21.06, 32.94, 65.88}, {108, 108}, 4, Qt::transparent},
      {"background picture, wide: covers", TDrawableKind::AdaptiveBackground, wide, 61, {-54, 0, 216, 108}, {108, 108}, 4, Qt::transparent},
      {"Android 12 splash, square", TDrawableKind::SplashV31, square, 61, {76.12, 76.12, 135.76, 135.76}, {288, 288}, 2, Qt::transparent},
      {"Android 12 splash, wide", TDrawableKind::SplashV31, wide, 61, {58.13, 101.07, 171.73, 85.87}, {288, 288}, 2, Qt::transparent},
      {"notification, tall", TDrawableKind::NotificationIcon, tall, 61, {7, 2, 10, 20}, {24, 24}, 16, Qt::transparent},
      {"splash, wide, on a tall screen", TDrawableKind::Splash, wide, 61, {78, 214, 144, 72}, {300, 500}, 2, Qt::white},
      {"dark splash, square", TDrawableKind::SplashDark, square, 61, {78, 178, 144, 144}, {300, 500}, 2, Qt::black},
  };
  for (const auto& c : cases) {
    TDrawableSources sources = sourcesOf(bandedPart(c.selection).Art, c.selection);
    sources.AdaptiveScalePercent = c.scalePercent;
    if (c.kind == TDrawableKind::AdaptiveBackground)
      sources.BackgroundPicture = bandedPart(c.selection);
    const TDrawableText text = drawableXml(c.kind, sources);
    ASSERT_EQ(text.Error, QString()) << c.what;
    const QSize imageSize = (c.imageDp * c.pixelsPerDp).toSize();
    const TDrawableImage drawn = renderDrawable(text.Xml, imageSize, c.pixelsPerDp);
    ASSERT_EQ(drawn.Error, QString()) << c.what;
    const QRectF r(c.expectedDp.topLeft() * c.pixelsPerDp, c.expectedDp.size() * c.pixelsPerDp);
    const QRectF inner = r.adjusted(2, 2, -2, -2), outer = r.adjusted(-2, -2, 2, 2);
    const QRectF image{QPointF(), QSizeF(imageSize)};
    const double band = r.left() + 0.3 * r.width();
    const struct {
      QPointF at;
      QColor color;
    } probes[] = {
        {{inner.left(), r.center().y()}, Qt::blue},     {{inner.right(), r.center().y()}, Qt::red},
        {{band - 2, inner.top()}, Qt::blue},            {{band + 2, inner.top()}, Qt::red},
        {{band - 2, inner.bottom()}, Qt::blue},         {{band + 2, inner.bottom()}, Qt::red},
        {{outer.left(), r.center().y()}, c.outside},    {{outer.right(), r.center().y()}, c.outside},
        {{r.center().x(), outer.top()}, c.outside},     {{r.center().x(), outer.bottom()}, c.outside},
    };
    for (const auto& p : probes)
      if (image.contains(p.at))
        EXPECT_EQ(pixelAt(drawn.Image, p.at), p.color)
            << c.what << " at " << p.at.x() << ", " << p.at.y() << " (" << c.pixelsPerDp << " px/dp)";
  }
}

TEST(Drawables, ADrawableThatCannotBeMadeSaysWhyAndNamesItself) {
  const TVectorArt art = filledArt(100, 100);
  TVectorArt far = art;
  far.Shapes.push_back(solidShape(rectPath(QRectF(0, 0, 1e12, 10)), Qt::green));
  const auto disks = [](int count) {  // small disks, each about 100 bytes of path data
    TVectorArt many;
    many.Width = many.Height = 1000;
    for (int i = 0; i < count; ++i) {
      QPainterPath disk;
      disk.addEllipse(QPointF(7.77 + (i % 63) * 15.73, 7.77 + (i / 63) * 15.31), 6.123, 6.321);
      many.Shapes.push_back(solidShape(disk, QColor(i % 256, 0, 0)));
    }
    return many;
  };
  TVectorArt star;
  star.Width = star.Height = 200;
  star.Shapes.push_back(solidShape(starPath(2001), Qt::red));
  const struct {
    const char* what;
    TDrawableKind kind;
    TDrawableSources sources;
    const char* error;
  } cases[] = {
      {"no shapes", TDrawableKind::AdaptiveForeground, sourcesOf(TVectorArt{100, 100, {}}, {0, 0, 100, 100}),
       "The adaptive icon foreground cannot be made: the picture has no shapes"},
      {"no size", TDrawableKind::SplashV31, sourcesOf(TVectorArt{0, 100, art.Shapes}, {0, 0, 100, 100}),
       "The Android 12 splash icon cannot be made: the picture has no size"},
      {"an empty selection", TDrawableKind::NotificationIcon, sourcesOf(art, {10, 10, 0, 50}),
       "The notification icon cannot be made: the selection is empty"},
      {"a selection not a number", TDrawableKind::Splash, sourcesOf(art, {NAN, 10, 50, 50}),
       "The splash (before Android 12) cannot be made: the selection is empty"},
      {"a selection beyond the picture", TDrawableKind::SplashDark, sourcesOf(art, {60, 60, 50, 50}),
       "The dark splash (before Android 12) cannot be made: the selection is not inside the picture"},
      {"a shape reaching absurdly far", TDrawableKind::SplashV31Dark, sourcesOf(far, {0, 0, 100, 100}),
       "The dark Android 12 splash icon cannot be made: a shape reaches too far beyond the picture"},
      {"an even-odd shape too intricate for the non-zero rule", TDrawableKind::Splash, sourcesOf(star, {0, 0, 200, 200}),
       "The splash (before Android 12) cannot be made: a shape crosses itself too often to be written without the "
       "even-odd rule"},
      {"too large in path data alone", TDrawableKind::AdaptiveMonochrome, sourcesOf(disks(4000), {0, 0, 1000, 1000}),
       "The adaptive icon monochrome layer cannot be made: the file would be too large (more than 256 KB)"},
      {"too large with the XML round the paths", TDrawableKind::AdaptiveForeground, sourcesOf(disks(2000), {0, 0, 1000, 1000}),
       "The adaptive icon foreground cannot be made: the file would be too large (399 KB, at most 256 KB)"},
  };
  for (const auto& c : cases) {
    const TDrawableText text = drawableXml(c.kind, c.sources);
    EXPECT_TRUE(text.Xml.isEmpty()) << c.what;
    EXPECT_TRUE(text.Error.startsWith(QString::fromLatin1(c.error))) << c.what << ": " << text.Error.toStdString();
  }
}

TEST(Drawables, TheScaleIsAPercentAndTheBackgroundNeedsAPictureOnlyWhenGivenOne) {
  const TVectorArt art = filledArt(100, 100);
  TDrawableSources scaled = sourcesOf(art, {0, 0, 100, 100});
  for (int percent : {0, 101}) {
    scaled.AdaptiveScalePercent = percent;
    EXPECT_EQ(drawableXml(TDrawableKind::AdaptiveForeground, scaled).Error,
              QStringLiteral("The adaptive icon foreground cannot be made: the adaptive icon's scale %1 % is not "
                             "between 1 and 100 %").arg(percent));
  }
  TDrawableSources background = sourcesOf(TVectorArt(), QRectF());
  EXPECT_EQ(drawableXml(TDrawableKind::AdaptiveBackground, background).Error, QString())
      << "a background colour needs no picture";
  background.BackgroundPicture = TArtPart{art, QRectF(0, 0, 100, 0)};
  EXPECT_EQ(drawableXml(TDrawableKind::AdaptiveBackground, background).Error,
            QStringLiteral("The adaptive icon background cannot be made: the selection is empty"));
}

namespace {

// A logo of both features the pre-12 splash may not use: the gradient disk and, over it, the ring.
TDrawableSources gradientAndRing() {
  TVectorArt art = gradientDiskArt();
  art.Shapes.push_back(ringArt().Shapes.front());
  return sourcesOf(art, QRectF(0, 0, 100, 100));
}

}  // namespace

// Before Android 12 the logo has solid fills under the non-zero rule only, and still shows the
// ring's hole; the Android 12 icon keeps the gradient and the even-odd rule.
TEST(Drawables, TheSplashBeforeAndroid12HasSolidNonZeroFillsOnly) {
  TDrawableSources sources = gradientAndRing();
  sources.SplashBackground = QColor(0x20, 0x40, 0x60);
  const TDrawableText splash = drawableXml(TDrawableKind::Splash, sources);
  ASSERT_EQ(splash.Error, QString());
  for (const char* feature : {"evenOdd", "gradient", "aapt"})
    EXPECT_FALSE(splash.Xml.contains(feature)) << feature;
  // The disk's colour is the mean of its stops weighted by alpha: red 255 x 1 and blue 255 x 0.5
  // over 1.5, alpha (255 + 128) / 2.
  EXPECT_TRUE(splash.Xml.contains("android:fillColor=\"#C0AA0055\"")) << splash.Xml.constData();
  const TDrawableImage drawn = renderDrawable(splash.Xml, QSize(300, 300), 1);
  ASSERT_EQ(drawn.Error, QString());
  // The logo is 144 px from 78 to 222; the ring's hole (radius 20 of 100) is 28.8 px round its centre.
  // #C0AA0055 over #204060: alpha 0xC0 / 255 = 0.753, so 0xAA x 0.753 + 0x20 x 0.247 = 0x88, ...
  EXPECT_TRUE(near(drawn.Image.pixelColor(150, 150), QColor(0x88, 0x10, 0x58)))
      << "the disk's mean colour over the background, in the ring's hole";
  EXPECT_EQ(drawn.Image.pixelColor(150, 150 - 40), QColor(Qt::blue)) << "the ring";
  EXPECT_EQ(drawn.Image.pixelColor(10, 10), sources.SplashBackground);

  const TDrawableText v31 = drawableXml(TDrawableKind::SplashV31, sources);
  for (const char* feature : {"android:fillType=\"evenOdd\"", "<gradient android:type=\"radial\"", "xmlns:aapt"})
    EXPECT_TRUE(v31.Xml.contains(feature)) << feature;
}

namespace {

// Every pathData of the file, read with a real XML parser (which fails the test on bad XML).
QStringList pathDataIn(const QByteArray& xml) {
  QStringList found;
  QXmlStreamReader reader(xml);
  while (!reader.atEnd())
    if (reader.readNext() == QXmlStreamReader::StartElement)
      for (const QXmlStreamAttribute& a : reader.attributes())
        if (a.name() == QLatin1String("pathData"))
          found << a.value().toString();
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  return found;
}

}  // namespace

TEST(Drawables, EveryFileIsStandaloneWellFormedAndTheSameEachTime) {
  TDrawableSources sources = gradientAndRing();
  sources.BackgroundPicture = sources.Logo;
  for (TDrawableKind kind : DrawableKinds) {
    const TDrawableText text = drawableXml(kind, sources);
    ASSERT_EQ(text.Error, QString()) << drawableCaption(kind).toStdString();
    EXPECT_TRUE(text.Xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    EXPECT_FALSE(text.Xml.contains('@')) << "no reference to another resource";
    const QStringList paths = pathDataIn(text.Xml);
    EXPECT_GE(paths.size(), 2) << drawableCaption(kind).toStdString();
    for (const QString& data : paths)
      EXPECT_EQ(pathDataProblem(data), QString()) << data.toStdString();
    EXPECT_EQ(drawableXml(kind, sources).Xml, text.Xml) << "the same bytes again";
  }
}

// A shape's opacity is folded into its colour; a transparent shape and one beside the part shown
// are left out.
TEST(Drawables, OpacityIsFoldedAndShapesThatShowNothingAreLeftOut) {
  TVectorArt art;
  art.Width = art.Height = 100;
  art.Shapes.push_back(solidShape(rectPath(QRectF(10, 10, 30, 30)), Qt::red, 0.5));
  art.Shapes.push_back(solidShape(rectPath(QRectF(10, 10, 30, 30)), QColor(0, 255, 0, 0)));
  art.Shapes.push_back(solidShape(rectPath(QRectF(60, 60, 30, 30)), Qt::blue));
  const TDrawableText text = drawableXml(TDrawableKind::SplashV31, sourcesOf(art, QRectF(0, 0, 50, 50)));
  EXPECT_TRUE(text.Xml.contains("android:fillColor=\"#80FF0000\"")) << text.Xml.constData();
  EXPECT_EQ(text.Xml.count("<path "), 1) << text.Xml.constData();
}

// The Android 12 icon drawn back from its file looks like the art drawn directly at the same place
// (colours, both kinds of gradient, the hole).
TEST(Drawables, TheDrawableDrawnBackMatchesTheArt) {
  TDrawableSources sources = gradientAndRing();
  TVectorShape band = solidShape(rectPath(QRectF(0, 80, 100, 15)), Qt::black, 0.8);
  band.Paint.Kind = TVectorPaint::TKind::Linear;
  band.Paint.Start = QPointF(0, 0);
  band.Paint.End = QPointF(100, 0);
  band.Paint.Stops = {{0, Qt::yellow}, {0.5, QColor(0, 128, 0, 200)}, {1, Qt::magenta}};
  sources.Logo.Art.Shapes.push_back(band);
  const TDrawableText text = drawableXml(TDrawableKind::SplashV31, sources);
  const TDrawableImage drawn = renderDrawable(text.Xml, QSize(576, 576), 2);
  ASSERT_EQ(drawn.Error, QString());

  QImage expected(576, 576, QImage::Format_ARGB32_Premultiplied);
  expected.fill(Qt::transparent);
  QPainter painter(&expected);
  const double side = 192 / std::sqrt(2.0);  // the 100-unit square inscribed in the 192 dp circle
  painter.scale(2, 2);
  painter.translate((288 - side) / 2, (288 - side) / 2);
  painter.scale(side / 100, side / 100);
  drawArt(painter, sources.Logo.Art);
  painter.end();

  double total = 0;
  for (int y = 0; y < 576; ++y)
    for (int x = 0; x < 576; ++x) {
      const QRgb a = drawn.Image.pixel(x, y), b = expected.pixel(x, y);
      total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) +
               std::abs(qAlpha(a) - qAlpha(b));
    }
  EXPECT_LT(total / (576.0 * 576 * 4), 0.2) << "mean difference per channel";
}

// Android refuses a radial gradient without radius and one of fewer than two stops: such paints
// are written as the solid colour they show (the last stop), and a gradient without stops as
// nothing.
TEST(Drawables, DegenerateGradientsBecomeTheColourTheyShow) {
  const auto gradient = [](TVectorPaint::TKind kind, double radius, QPointF end, std::vector<TGradientStop> stops) {
    TVectorShape shape = solidShape(rectPath(QRectF(10, 10, 80, 80)), Qt::black);
    shape.Paint.Kind = kind;
    shape.Paint.Start = QPointF(50, 50);
    shape.Paint.End = end;
    shape.Paint.Radius = radius;
    shape.Paint.Stops = std::move(stops);
    return shape;
  };
  const std::vector<TGradientStop> two = {{NAN, Qt::red}, {1, Qt::green}};
  const struct {
    const char* what;
    TVectorShape shape;
    const char* written;  // the path's fill, or "" when the shape is left out
  } cases[] = {
      {"a radial gradient of radius 0", gradient(TVectorPaint::TKind::Radial, 0, {}, two), "android:fillColor=\"#00FF00\""},
      {"a radial gradient of radius NaN", gradient(TVectorPaint::TKind::Radial, NAN, {}, two), "android:fillColor=\"#00FF00\""},
      {"a linear gradient of no length", gradient(TVectorPaint::TKind::Linear, 0, {50, 50}, two), "android:fillColor=\"#00FF00\""},
      {"a gradient of one stop", gradient(TVectorPaint::TKind::Linear, 0, {90, 50}, {{0.5, Qt::blue}}), "android:fillColor=\"#0000FF\""},
      {"a gradient without stops", gradient(TVectorPaint::TKind::Radial, 10, {}, {}), ""},
      {"a gradient whose NaN offset reads as 0", gradient(TVectorPaint::TKind::Linear, 0, {90, 50}, two),
       "<item android:offset=\"0\" android:color=\"#FF0000\"/>"},
  };
  for (const auto& c : cases) {
    TVectorArt art = filledArt(100, 100, Qt::white);
    art.Shapes.push_back(c.shape);
    const TDrawableText text = drawableXml(TDrawableKind::SplashV31, sourcesOf(art, QRectF(0, 0, 100, 100)));
    ASSERT_EQ(text.Error, QString()) << c.what;
    if (*c.written)
      EXPECT_TRUE(text.Xml.contains(c.written)) << c.what << "\n" << text.Xml.constData();
    else
      EXPECT_EQ(text.Xml.count("<path "), 1) << c.what << ": only the white square";
    EXPECT_TRUE(renderDrawable(text.Xml, QSize(50, 50), 1).Error.isEmpty()) << c.what;
  }
}
