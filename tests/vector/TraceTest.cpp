/*
 * Traces drawn pictures into vector art. Each result is checked by drawing the art back at the
 * picture's size and probing its alpha, and by the figures the trace reports. traceSilhouette
 * reports the ink source, threshold, a plain-rectangle flag, overlap and size figures.
 * traceColours reports stacked layers, their colours and a colour difference. Each trace ends
 * either with shapes or with an error and empty art. Refusals are checked for pictures too
 * detailed, too small or inkless, and for random small pictures.
 */
#include "vector/Trace.h"
#include "vector/TraceFidelity.h"

#include "TracePictures.h"
#include "support/HangGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The art drawn at its viewport's own size on transparency.
QImage rendered(const TVectorArt& art) {
  // The viewport is rounded to whole pixels so probes land on the same pixels as in the picture.
  QImage image(qRound(art.Width), qRound(art.Height), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  drawArt(painter, art);
  return image;
}

int alphaAt(const QImage& image, QPoint p) {
  return qAlpha(image.pixel(p));
}

// Counts a path's elements of one type; for MoveToElement that is its number of subpaths.
int countOf(const QPainterPath& path, QPainterPath::ElementType type) {
  int n = 0;
  for (int i = 0; i < path.elementCount(); ++i)
    n += path.elementAt(i).type == type;
  return n;
}

// A disc with a round hole; `island` adds a small disc in the middle of the hole.
QImage ringPicture(bool island) {
  // Clear punches the hole to full transparency rather than painting it, and the island is drawn
  // only after SourceOver is restored.
  return drawnPicture({400, 400}, [&](QPainter& p) {
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(40, 40, 320, 320));
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawEllipse(QRectF(110, 110, 180, 180));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (island)
      p.drawEllipse(QRectF(170, 170, 60, 60));
  });
}

// A red disc on transparency with a blue disc inside it.
QImage twoColourLogo() {
  // The blue disc sits at fractional coordinates, so its edge is antialiased into blends of blue
  // and red.
  return drawnPicture({400, 400}, [](QPainter& p) {
    p.setBrush(QColor(220, 30, 40));
    p.drawEllipse(QRectF(20, 20, 360, 360));
    p.setBrush(QColor(20, 60, 200));
    p.drawEllipse(QRectF(120.3, 130.6, 150, 150));
  });
}

}  // namespace

TEST(TraceSilhouette, ADiscIsOneShapeOfAFewCurvesWhereTheDiscIs) {
  // Off centre, so a mirrored axis or a wrong scale moves it.
  const QImage picture = discPicture({400, 300}, QRectF(50, 30, 200, 200), Qt::black, Qt::white);
  const TSilhouetteTrace trace = traceSilhouette(picture);
  ASSERT_EQ(trace.Error, QString());
  // The picture is wholly opaque, so the ink comes from luminance, not alpha.
  EXPECT_FALSE(trace.FromAlpha);
  EXPECT_FALSE(trace.PlainRectangle);
  EXPECT_EQ(trace.Art.Width, 400);
  EXPECT_EQ(trace.Art.Height, 300);
  ASSERT_EQ(trace.Art.Shapes.size(), 1u);
  const TVectorShape& shape = trace.Art.Shapes[0];
  EXPECT_EQ(shape.Paint.Kind, TVectorPaint::TKind::Solid);
  // The shape is painted white even though the disc was drawn black.
  EXPECT_EQ(shape.Paint.Color, QColor(Qt::white));
  EXPECT_EQ(shape.Outline.fillRule(), Qt::WindingFill);
  // At least four curves and at most 40 elements: a smooth outline rather than a polygon of many
  // points.
  EXPECT_GE(countOf(shape.Outline, QPainterPath::CurveToElement), 4) << "curves, not a polygon";
  EXPECT_LE(shape.Outline.elementCount(), 40);
  const QRectF box = shape.Outline.boundingRect();
  // Each edge must lie within 1.5 pixels of the disc's, in the picture's own coordinates.
  EXPECT_NEAR(box.left(), 50, 1.5);
  EXPECT_NEAR(box.top(), 30, 1.5);
  EXPECT_NEAR(box.right(), 250, 1.5);
  EXPECT_NEAR(box.bottom(), 230, 1.5);
  EXPECT_GT(trace.Overlap, 0.98);
  // One path, with no simplifying step needed.
  EXPECT_EQ(trace.Size.Paths, 1);
  EXPECT_EQ(trace.Size.Simplified, 0);
}

TEST(TraceSilhouette, TheArtIsInThePicturesOwnPixelsWhenTheTraceIsReduced) {
  // 2000 x 1200 is traced at 1024 x 614; the art's viewport stays 2000 x 1200.
  const QImage picture = discPicture({2000, 1200}, QRectF(1200, 100, 600, 600), QColor(10, 10, 10), Qt::white);
  const TSilhouetteTrace trace = traceSilhouette(picture);
  ASSERT_EQ(trace.Error, QString());
  EXPECT_EQ(trace.Art.Width, 2000);
  EXPECT_EQ(trace.Art.Height, 1200);
  ASSERT_EQ(trace.Art.Shapes.size(), 1u);
  const QRectF box = trace.Art.Shapes[0].Outline.boundingRect();
  // Tolerances are wider than at full size because the outline comes back from the reduced trace.
  EXPECT_NEAR(box.left(), 1200, 3);
  EXPECT_NEAR(box.top(), 100, 3);
  EXPECT_NEAR(box.width(), 600, 4);
  EXPECT_NEAR(box.height(), 600, 4);
  EXPECT_GT(trace.Overlap, 0.98);
}

TEST(TraceSilhouette, AHoleStaysAHoleAndAnIslandInItIsDrawnOverIt) {
  // Both pictures run the same checks; the island turns the hole's middle to ink and adds a second
  // shape.
  for (const bool island : {false, true}) {
    SCOPED_TRACE(island ? "with an island" : "a ring");
    const TSilhouetteTrace trace = traceSilhouette(ringPicture(island));
    ASSERT_EQ(trace.Error, QString());
    EXPECT_TRUE(trace.FromAlpha);
    ASSERT_EQ(trace.Art.Shapes.size(), island ? 2u : 1u);
    // The ring's first shape holds two subpaths, its outer edge and the edge of its hole.
    EXPECT_EQ(countOf(trace.Art.Shapes[0].Outline, QPainterPath::MoveToElement), 2) << "the outline and its hole";
    const QImage image = rendered(trace.Art);
    // Around the centre (200, 200) the ring's outer radius is 160, its hole's 90 and the island's
    // 30. (140, 200) is 60 out, between island and hole edge. (75, 200) is 125 out, on the ring.
    EXPECT_EQ(alphaAt(image, {200, 200}), island ? 255 : 0) << "the middle";
    EXPECT_EQ(alphaAt(image, {140, 200}), 0) << "in the hole";
    EXPECT_EQ(alphaAt(image, {75, 200}), 255) << "on the ring";
    EXPECT_EQ(alphaAt(image, {10, 10}), 0) << "outside";
    EXPECT_GT(trace.Overlap, 0.97);
    EXPECT_FALSE(trace.PlainRectangle);
  }
}

// Where the ink comes from: the alpha when any pixel is below half opaque, else the luminance,
// dark being ink.
TEST(TraceSilhouette, TakesTheInkFromTheAlphaOrElseFromTheDarkParts) {
  const QRectF disc(100, 100, 200, 200);
  // Greyscale8 has no alpha channel at all.
  const QImage greyDisc = discPicture({400, 400}, disc, QColor(60, 60, 60), QColor(200, 200, 200))
                              .convertToFormat(QImage::Format_Grayscale8);
  // Alpha is 200 everywhere, above half, so luminance decides even though the picture is not
  // opaque.
  const QImage opaqueAlmost = discPicture({400, 400}, disc, QColor(0, 0, 0, 200), QColor(255, 255, 255, 200));
  QImage twoTones = drawnPicture({400, 400}, [](QPainter&) {}, QColor(200, 200, 200));
  // The temporary painter ends with the statement, so the drawing is done before twoTones is
  // copied into the cases.
  QPainter(&twoTones).fillRect(100, 100, 200, 200, QColor(40, 40, 40));  // no antialiasing: two tones only
  const struct {
    const char* what;
    QImage picture;
    bool fromAlpha;
    bool discIsInk;
    int threshold;  // -1: not asked
  } cases[] = {
      {"a black disc on white", discPicture({400, 400}, disc, Qt::black, Qt::white), false, true, -1},
      {"a white disc on transparency", discPicture({400, 400}, disc, Qt::white), true, true, -1},
      {"a half-transparent white disc on transparency", discPicture({400, 400}, disc, QColor(255, 255, 255, 140)), true,
       true, -1},
      {"a white disc on black: the background is the ink", discPicture({400, 400}, disc, Qt::white, Qt::black), false,
       false, -1},
      {"a grey picture without alpha", greyDisc, false, true, -1},
      {"no pixel below half opaque: the luminance", opaqueAlmost, false, true, -1},
      {"two flat tones split halfway between them", twoTones, false, true, (40 + 199) / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TSilhouetteTrace trace = traceSilhouette(c.picture);
    ASSERT_EQ(trace.Error, QString());
    EXPECT_EQ(trace.FromAlpha, c.fromAlpha);
    // Only the two-tones case asks for the threshold, (40 + 199) / 2 = 119 by integer division.
    if (c.threshold >= 0)
      EXPECT_EQ(trace.Threshold, c.threshold);
    const QImage image = rendered(trace.Art);
    // With the white disc on black the background is the ink, so the expected alphas swap.
    EXPECT_EQ(alphaAt(image, {200, 200}), c.discIsInk ? 255 : 0) << "the disc";
    EXPECT_EQ(alphaAt(image, {30, 30}), c.discIsInk ? 0 : 255) << "beside it";
    EXPECT_GT(trace.Overlap, 0.98);
  }
}

TEST(TraceSilhouette, ReportsAPlainRectangle) {
  // On a 260 square, a corner radius of 20 still counts as a plain rectangle and 70 does not.
  const auto rounded = [](qreal radius) {
    return drawnPicture({300, 300}, [=](QPainter& p) {
      p.setBrush(Qt::black);
      p.drawRoundedRect(QRectF(20, 20, 260, 260), radius, radius);
    });
  };
  const struct {
    const char* what;
    QImage picture;
    bool plain;
  } cases[] = {
      {"a wholly dark opaque picture", drawnPicture({200, 100}, [](QPainter&) {}, QColor(30, 30, 30)), true},
      {"a dark bar on white", drawnPicture({300, 300}, [](QPainter& p) { p.fillRect(50, 100, 200, 60, Qt::black); },
                                           Qt::white),
       true},
      {"a square with slightly rounded corners", rounded(20), true},
      {"a square with much rounded corners", rounded(70), false},
      {"a disc", discPicture({300, 300}, QRectF(20, 20, 260, 260), Qt::black), false},
      {"a ring", ringPicture(false), false},
      {"an L", drawnPicture({300, 300}, [](QPainter& p) {
         p.fillRect(20, 20, 80, 260, Qt::black);
         p.fillRect(20, 200, 260, 80, Qt::black);
       }),
       false},
  };
  for (const auto& c : cases) {
    const TSilhouetteTrace trace = traceSilhouette(c.picture);
    ASSERT_EQ(trace.Error, QString()) << c.what;
    EXPECT_EQ(trace.PlainRectangle, c.plain) << c.what;
  }
}

TEST(TraceSilhouette, RefusesAPictureWithoutInk) {
  QImage paperWithGrain(300, 300, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) {
      // Every grey lies between 235 and 254: light throughout, with no two tones to split.
      const int v = 235 + int(random.bounded(20));
      paperWithGrain.setPixel(x, y, qRgb(v, v, v));
    }
  // Nothing is drawn on drawnPicture's transparent default background.
  const QImage transparent = drawnPicture({50, 50}, [](QPainter&) {});
  const QString noDark = QStringLiteral("The selection has no dark part: there is no shape to trace");
  const struct {
    const char* what;
    QImage picture;
    QString error;
  } cases[] = {
      {"no picture", QImage(), QStringLiteral("There is no picture to trace")},
      {"wholly transparent", transparent,
       QStringLiteral("The selection is wholly transparent: there is no shape to trace")},
      {"white", drawnPicture({50, 50}, [](QPainter&) {}, Qt::white), noDark},
      {"light grey paper with grain, no two tones", paperWithGrain, noDark},
      {"a single dot in a large picture",
       drawnPicture({1024, 1024}, [](QPainter& p) { p.fillRect(500, 500, 1, 1, Qt::black); }),
       QStringLiteral("The selection's shapes are too small to trace")},
  };
  // Each refusal gives its own message and leaves the art empty.
  for (const auto& c : cases) {
    const TSilhouetteTrace trace = traceSilhouette(c.picture);
    EXPECT_EQ(trace.Error, c.error) << c.what;
    EXPECT_TRUE(trace.Art.IsEmpty()) << c.what;
  }
  // traceColours refuses a missing or wholly transparent picture with the same messages.
  EXPECT_EQ(traceColours(QImage()).Error, QStringLiteral("There is no picture to trace"));
  EXPECT_EQ(traceColours(transparent).Error,
            QStringLiteral("The selection is wholly transparent: there is no shape to trace"));
}

TEST(TraceSilhouette, TracesTinyAndThinPictures) {
  // Down to one pixel and out to 8192 x 2, a black picture gives one shape whose viewport is the
  // picture's size.
  for (const QSize size : {QSize(1, 1), QSize(3, 1), QSize(1, 5000), QSize(8192, 2)}) {
    const QImage picture = drawnPicture(size, [](QPainter&) {}, Qt::black);
    const TSilhouetteTrace trace = traceSilhouette(picture);
    ASSERT_EQ(trace.Error, QString()) << size.width() << " x " << size.height();
    EXPECT_EQ(trace.Art.Width, size.width());
    EXPECT_EQ(trace.Art.Height, size.height());
    EXPECT_EQ(trace.Art.Shapes.size(), 1u) << size.width() << " x " << size.height();
  }
}

TEST(TraceColours, ATwoColourLogoIsTwoStackedLayersOfItsColoursWithoutGaps) {
  const QImage picture = twoColourLogo();
  const TColourTrace trace = traceColours(picture);
  ASSERT_EQ(trace.Error, QString());
  ASSERT_EQ(trace.Colours.size(), 2u);
  // Colours match when every channel is within 3.
  const auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
  };
  // The bottom layer comes first, and here that is the red, which covers the larger area.
  EXPECT_TRUE(near(trace.Colours[0], QColor(220, 30, 40))) << "the larger colour at the bottom";
  EXPECT_TRUE(near(trace.Colours[1], QColor(20, 60, 200)));
  ASSERT_EQ(trace.Art.Shapes.size(), 2u);
  EXPECT_EQ(trace.Art.Shapes[1].Paint.Color, trace.Colours[1]);
  EXPECT_LT(trace.Difference, 3);
  // Inside the red disc every pixel is opaque: the blue layer lies on red, not beside it.
  const QImage image = rendered(trace.Art);
  // Pixel centres within 175 of the middle lie inside the red disc of radius 180, so any alpha
  // below 255 there is a gap between layers.
  int seams = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x)
      if (std::hypot(x + 0.5 - 200, y + 0.5 - 200) < 175)
        seams += alphaAt(image, {x, y}) < 255;
  EXPECT_EQ(seams, 0);
  EXPECT_EQ(alphaAt(image, {5, 5}), 0) << "transparent pixels stay empty";
  // Inside the blue disc a pixel takes its layer's exact blue.
  EXPECT_EQ(image.pixelColor(195, 205).blue(), 200);
}

TEST(TraceColours, TakesTheFewestColoursThatKeepThePictureAndNoMoreThanAllowed) {
  const QImage oneColour = discPicture({300, 300}, QRectF(30, 30, 240, 240), QColor(0, 128, 0));
  const QImage gradient = drawnPicture({256, 256}, [](QPainter& p) {
    QLinearGradient g(0, 0, 256, 256);
    g.setColorAt(0, QColor(250, 220, 30));
    g.setColorAt(0.5, QColor(200, 40, 120));
    g.setColorAt(1, QColor(20, 30, 160));
    p.fillRect(0, 0, 256, 256, g);
  });
  // With the full allowance the gradient needs at least 5 colours and at most TraceMaxColours;
  // allowed 3, it takes exactly 3. One colour and the logo take just their own count.
  const struct {
    const char* what;
    QImage picture;
    int maxColours;
    size_t fewest, most;
  } cases[] = {
      {"one colour", oneColour, TraceMaxColours, 1, 1},
      {"the two-colour logo", twoColourLogo(), TraceMaxColours, 2, 2},
      {"a smooth gradient takes many", gradient, TraceMaxColours, 5, size_t(TraceMaxColours)},
      {"a gradient, at most three", gradient, 3, 3, 3},
  };
  for (const auto& c : cases) {
    const TColourTrace trace = traceColours(c.picture, c.maxColours);
    ASSERT_EQ(trace.Error, QString()) << c.what;
    EXPECT_GE(trace.Colours.size(), c.fewest) << c.what;
    EXPECT_LE(trace.Colours.size(), c.most) << c.what;
  }
  // Three bands cannot hold the gradient: the figure says so.
  EXPECT_GT(traceColours(gradient, 3).Difference, ColourDifferenceLimit);
}

TEST(TraceLimits, ManySpecksAreDroppedBySimplifying) {
  // A disc and 300 specks of 3 x 3 pixels: 301 paths, past the limit; the next step drops the specks.
  const QImage picture = drawnPicture(
      {1024, 1024},
      [](QPainter& p) {
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(300, 300, 400, 400));
        for (int i = 0; i < 20; ++i)
          for (int j = 0; j < 20; ++j)
            if (i < 5 || i >= 15 || j < 5 || j >= 15)
              p.fillRect(20 + 50 * i, 20 + 50 * j, 3, 3, Qt::black);
      },
      Qt::white);
  const TSilhouetteTrace trace = traceSilhouette(picture);
  ASSERT_EQ(trace.Error, QString());
  // The first trace was past the limits, so one simplifying step ran and left one path, within
  // LintPathChars and with no long path.
  EXPECT_EQ(trace.Size.Simplified, 1);
  EXPECT_EQ(trace.Size.Paths, 1);
  EXPECT_LE(trace.Size.PathChars, LintPathChars);
  EXPECT_EQ(trace.Size.LongPaths, 0);
  EXPECT_GT(trace.Overlap, 0.98);
}

// Refused, and why: past the limits even simplified; past them as traced with nothing left once
// simplified; too fine to trace at full size with nothing left once simplified.
TEST(TraceLimits, APictureTooDetailedIsRefusedInBoundedTime) {
  const THangGuard guard("tracing detailed pictures", std::chrono::seconds(60));
  const QImage noise = noisePicture(1024, 1);
  const QImage specks = drawnPicture(
      {1024, 1024},
      [](QPainter& p) {
        for (int i = 0; i < 20; ++i)
          for (int j = 0; j < 20; ++j)
            p.fillRect(20 + 50 * i, 20 + 50 * j, 3, 3, Qt::black);
      },
      Qt::white);
  QImage screen(1024, 1024, QImage::Format_RGB32);  // one black pixel in every 2 x 2
  // Every 2 x 2 block holds one black pixel, so the picture is 512 x 512 isolated dots.
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1024; ++x)
      screen.setPixel(x, y, x % 2 == 0 && y % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  const QString why = QStringLiteral("The picture is too detailed to trace: ");
  const struct {
    const char* what;
    QImage picture;
    QString start, end;
  } cases[] = {
      {"noise", noise, why + "even simplified it makes ", "characters)"},
      {"only specks", specks, why + "it makes 400 paths with ", "and simplifying it leaves no shape"},
      {"a screen of single pixels", screen, why + "simplifying it leaves no shape", ""},
  };
  // An empty end matches any error, so for the screen only the start is checked.
  for (const auto& c : cases) {
    const TSilhouetteTrace trace = traceSilhouette(c.picture);
    EXPECT_TRUE(trace.Error.startsWith(c.start) && trace.Error.endsWith(c.end)) << c.what << ": " << qPrintable(trace.Error);
    EXPECT_TRUE(trace.Art.IsEmpty()) << c.what;
  }
  // traceColours refuses the same noise, keeping the size figures of its last attempt.
  const TColourTrace colours = traceColours(noise);
  EXPECT_TRUE(colours.Error.startsWith(why + "even simplified it makes ")) << qPrintable(colours.Error);
  EXPECT_GT(colours.Size.PathChars, TraceMaxPathChars) << "the figures of the last try";
  EXPECT_TRUE(colours.Art.IsEmpty());
}

// Small pictures of random pixels, sizes and transparency: every trace ends with shapes or with a
// reason, and its figure is a number in range.
TEST(TraceRobustness, RandomSmallPicturesGiveShapesOrAReason) {
  const THangGuard guard("tracing random pictures", std::chrono::seconds(120));
  QRandomGenerator random(38);
  for (int i = 0; i < 300; ++i) {
    const int w = 1 + int(random.bounded(40)), h = 1 + int(random.bounded(40));
    QImage picture(w, h, QImage::Format_ARGB32);
    // One picture in three keeps random alpha; the others get alpha 0xff from the | ~alphaMask.
    const quint32 alphaMask = random.bounded(3) == 0 ? 0xffffffffu : 0x00ffffffu;  // some with alpha
    const int tones = 1 + int(random.bounded(4));
    // The random value taken mod the tone count is 0 to 3, and times 0x55555555 each byte becomes
    // 0, 85, 170 or 255. Every pixel is then a grey of up to four levels, and where alpha is kept
    // it takes the same level.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        picture.setPixel(x, y, (random.generate() % quint32(tones) * 0x55555555u & alphaMask) | ~alphaMask);
    const TSilhouetteTrace silhouette = traceSilhouette(picture);
    // The error is empty exactly when the art is not: each trace ends with shapes or a reason,
    // never both or neither.
    EXPECT_NE(silhouette.Error.isEmpty(), silhouette.Art.IsEmpty()) << i << ": " << qPrintable(silhouette.Error);
    if (silhouette.Error.isEmpty())
      EXPECT_TRUE(silhouette.Overlap >= 0 && silhouette.Overlap <= 1) << i;
    const TColourTrace colours = traceColours(picture);
    EXPECT_NE(colours.Error.isEmpty(), colours.Art.IsEmpty()) << i << ": " << qPrintable(colours.Error);
    if (colours.Error.isEmpty())
      EXPECT_TRUE(colours.Difference >= 0 && colours.Difference <= 255) << i;
  }
}
