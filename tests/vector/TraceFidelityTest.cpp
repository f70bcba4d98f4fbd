/*
 * Checks the measures that judge a trace against its picture. One is the reduced size at which the
 * two are compared. Others are the colour difference averaged over black and white backgrounds,
 * ink overlap as intersection over union, and the colour and silhouette fidelity of a whole art.
 * The compact path text writer and the palette quantiser are checked as well. Small solid and
 * column pictures and one-square arts serve as cases.
 */
#include "vector/PathText.h"
#include "vector/Quantise.h"
#include "vector/Trace.h"
#include "vector/TraceFidelity.h"

#include "TracePictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A 32-bit ARGB picture of one colour; Qt::transparent gives alpha 0 everywhere.
QImage filled(QSize size, QColor colour) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

// Columns [from, to) opaque in a 10 x 10 picture, the rest transparent (or of `alpha` where given).
QImage columns(int from, int to, int alpha = 255) {
  QImage image = filled({10, 10}, Qt::transparent);
  for (int y = 0; y < 10; ++y)
    for (int x = from; x < to; ++x)
      image.setPixel(x, y, qRgba(0, 0, 0, alpha));
  return image;
}

// One solid square in an art whose viewport defaults to 400 x 400, the size of the pictures it is
// compared with.
TVectorArt squareArt(QRectF square, QColor colour, QSizeF viewport = {400, 400}) {
  TVectorArt art{viewport.width(), viewport.height(), {}};
  TVectorShape shape;
  shape.Outline.addRect(square);
  shape.Paint.Color = colour;
  art.Shapes.push_back(shape);
  return art;
}

}  // namespace

// The longer side goes to 192 and the shorter scales with it, rounded: 300 · 192 / 1000 = 57.6, so
// 58. Sizes already within 192 stay as they are. A side of 1 stays 1 rather than rounding to 0,
// and a zero side gives an empty size.
TEST(TraceFidelity, ComparesAt192OnTheLongerSideNeverEnlarged) {
  const struct {
    QSizeF size;
    QSize compared;
  } cases[] = {
      {{4096, 4096}, {192, 192}}, {{1024, 512}, {192, 96}}, {{300, 1000}, {58, 192}},
      {{100, 50}, {100, 50}},     {{5000, 1}, {192, 1}},    {{0, 10}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fidelitySize(c.size), c.compared) << c.size.width() << " x " << c.size.height();
}

// Both pictures are laid over black and over white and the channel differences averaged. White on
// nothing differs by 255 over black and 0 over white, so 127.5. (10, 20, 30) against (13, 20, 24)
// differs by 3, 0 and 6, mean 3. Two wholly transparent colours vanish on both backgrounds and
// differ by 0.
TEST(TraceFidelity, ColourDifferenceIsTheMeanPerChannelOverBlackAndOverWhite) {
  const QSize s(4, 4);
  QImage halfWhite = filled(s, Qt::black);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      halfWhite.setPixel(x, y, qRgb(255, 255, 255));
  const struct {
    const char* what;
    QImage a, b;
    double difference;
  } cases[] = {
      {"the same", filled(s, QColor(10, 20, 30)), filled(s, QColor(10, 20, 30)), 0},
      {"black and white", filled(s, Qt::black), filled(s, Qt::white), 255},
      {"a little apart", filled(s, QColor(10, 20, 30)), filled(s, QColor(13, 20, 24)), 3},
      {"white on nothing", filled(s, Qt::white), filled(s, Qt::transparent), 127.5},
      {"black on nothing", filled(s, Qt::black), filled(s, Qt::transparent), 127.5},
      {"half the pixels apart", halfWhite, filled(s, Qt::black), 127.5},
      {"two transparent colours", filled(s, QColor(255, 0, 0, 0)), filled(s, QColor(0, 0, 255, 0)), 0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(colourDifference(c.a, c.b), c.difference, 0.01) << c.what;
  // Pictures of different sizes, or none at all, have no difference and give NaN.
  EXPECT_TRUE(std::isnan(colourDifference(filled(s, Qt::black), filled({4, 5}, Qt::black)))) << "sizes differ";
  EXPECT_TRUE(std::isnan(colourDifference(QImage(), QImage()))) << "no pictures";
}

// Ink is a pixel of alpha 128 or more. Columns 0–5 against 3–8 share 3 of the 9 columns either
// covers, so 3/9. Two inkless pictures count as a full match, 1, while one empty against one inked
// is 0.
TEST(TraceFidelity, InkOverlapIsIntersectionOverUnion) {
  const struct {
    const char* what;
    QImage a, b;
    double overlap;
  } cases[] = {
      {"the same", columns(2, 7), columns(2, 7), 1},
      {"three columns of nine", columns(0, 6), columns(3, 9), 3.0 / 9},
      {"apart", columns(0, 3), columns(5, 9), 0},
      {"one empty", columns(0, 0), columns(5, 9), 0},
      {"both empty", columns(0, 0), columns(0, 0), 1},
      {"alpha just under half is no ink", columns(0, 5, 127), columns(0, 5), 0},
      {"alpha of half is ink", columns(0, 5, 128), columns(0, 5), 1},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(inkOverlap(c.a, c.b), c.overlap) << c.what;
  // As with the colour difference, mismatched sizes give NaN.
  EXPECT_TRUE(std::isnan(inkOverlap(columns(0, 5), filled({3, 3}, Qt::black))));
}

// A black square covering a quarter of a transparent 400 x 400 picture; the matching art scores
// under 1.
TEST(TraceFidelity, AnArtLikeItsPictureScoresWellAndAMissingOrMovedShapeBadly) {
  const QImage picture = drawnPicture({400, 400}, [](QPainter& p) { p.fillRect(100, 100, 200, 200, Qt::black); });
  const QRectF square(100, 100, 200, 200);
  EXPECT_LT(colourFidelity(squareArt(square, Qt::black), picture), 1);
  // A quarter of the picture missing, on transparency: a quarter of half of 255.
  EXPECT_NEAR(colourFidelity(TVectorArt{400, 400, {}}, picture), 255 / 8.0, 0.5);
  // Grey 40 instead of black over the quarter the square covers differs by 40 / 4 = 10, above 9.
  EXPECT_GT(colourFidelity(squareArt(square, QColor(40, 40, 40)), picture), 9);

  const QImage silhouette = silhouetteImage(picture);
  // A white square still matches, since the silhouette compares where the shape is, not its
  // colour.
  EXPECT_GT(silhouetteFidelity(squareArt(square, Qt::white), silhouette), 0.99);
  // Moved 50 to the right, the square shares 150 x 200 with the picture's square out of a union of
  // 250 x 200, so 150 / 250 = 0.6.
  EXPECT_NEAR(silhouetteFidelity(squareArt(square.translated(50, 0), Qt::white), silhouette), 150.0 / 250, 0.02);
  // A silhouette reduced for tracing is compared with the art of the picture's own size, also where
  // the reduced size's comparison size would round otherwise (1024 x 344 to 192 x 65; 2435 x 818 to
  // 192 x 64).
  const QImage big = drawnPicture({2435, 818}, [](QPainter& p) { p.fillRect(800, 0, 818, 818, Qt::black); });
  EXPECT_GT(silhouetteFidelity(squareArt({800, 0, 818, 818}, Qt::white, {2435, 818}), silhouetteImage(big)), 0.98);
}

// Numbers round to two decimals with no exponent and no minus zero: -0.001 gives 0, 8191.999 gives
// 8192 and 1e-7 gives 0. A repeated command letter is left out. A subpath ending at its start gets
// Z and one ending elsewhere does not. An empty path gives empty text.
TEST(PathText, WritesCompactAbsolutePathData) {
  QPainterPath square;
  square.moveTo(0, 0);
  square.lineTo(10, 0);
  square.lineTo(10, 10);
  square.lineTo(0, 0);
  QPainterPath rounding;
  rounding.moveTo(1.004, 2.006);
  rounding.lineTo(-0.001, 3.5);
  QPainterPath curves;
  curves.moveTo(0, 0);
  curves.cubicTo(1, 2, 3, 4, 5, 6);
  curves.cubicTo(7, 8, 9, 10, 0, 0);
  QPainterPath two = square;
  two.addPath(square.translated(5, 5));
  QPainterPath large;
  large.moveTo(8191.999, 1e-7);
  large.lineTo(-1234.5678, 0.1);
  const struct {
    const char* what;
    QPainterPath path;
    const char* text;
  } cases[] = {
      {"lines, closed", square, "M0,0L10,0 10,10 0,0Z"},
      {"two decimals, no minus zero, open", rounding, "M1,2.01L0,3.5"},
      {"curves", curves, "M0,0C1,2 3,4 5,6 7,8 9,10 0,0Z"},
      {"two outlines", two, "M0,0L10,0 10,10 0,0ZM5,5L15,5 15,15 5,5Z"},
      {"no exponents", large, "M8192,0L-1234.57,0.1"},
      {"nothing", QPainterPath(), ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(compactPathText(c.path), QByteArray(c.text)) << c.what;
}

// There is one palette per colour count from 1 up, stopping at the picture's 3 distinct opaque
// colours though TraceMaxColours allows more. The transparent column adds none.
TEST(Quantise, FindsAPicturesFewDistinctColoursAndStopsThere) {
  // Half red, three tenths green, a fifth blue, a column transparent.
  QImage picture(100, 10, QImage::Format_ARGB32);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 100; ++x)
      picture.setPixel(x, y, x == 99 ? 0u : x < 50 ? qRgb(200, 0, 0) : x < 80 ? qRgb(0, 150, 0) : qRgb(0, 0, 250));
  const std::vector<TPalette> palettes = palettesOf(picture, TraceMaxColours);
  ASSERT_EQ(palettes.size(), 3u);
  for (size_t k = 0; k < palettes.size(); ++k)
    EXPECT_EQ(palettes[k].Colours.size(), k + 1);
  std::vector<TRgbF> three = palettes[2].Colours;
  std::sort(three.begin(), three.end());
  EXPECT_EQ(three, (std::vector<TRgbF>{{0, 0, 250}, {0, 150, 0}, {200, 0, 0}}));
  // Quantised to two colours, transparent pixels stay 0 and a column keeps one colour from top to
  // bottom.
  const QImage q = quantised(picture, palettes[1]);
  EXPECT_EQ(q.pixel(99, 0), 0u) << "transparent stays transparent";
  EXPECT_EQ(q.pixel(10, 0), q.pixel(10, 5));
  // A wholly transparent picture has no colours and so yields no palette.
  EXPECT_TRUE(palettesOf(filled({5, 5}, Qt::transparent), TraceMaxColours).empty());
}
