#include "vector/FillRule.h"

#include "Arts.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The path filled black on white at 200 x 200 pixels, without smoothing, so pixels are in or out.
QImage filled(const QPainterPath& path) {
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawPath(path);
  return image;
}

int differingPixels(const QImage& a, const QImage& b) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return count;
}

int curvesIn(const QPainterPath& path) {
  int count = 0;
  for (int i = 0; i < path.elementCount(); ++i)
    count += path.elementAt(i).isCurveTo() ? 1 : 0;
  return count;
}

QPainterPath nestedSquares() {  // 40 squares, each inside the previous: alternate bands
  QPainterPath path;
  for (int i = 0; i < 40; ++i)
    path.addRect(QRectF(5 + 2 * i, 5 + 2 * i, 190 - 4 * i, 190 - 4 * i));
  return path;
}

QPainterPath ringInRing() {
  QPainterPath path = ringPath({100, 100}, 90, 60);
  path.addPath(ringPath({100, 100}, 40, 20));
  return path;
}

QPainterPath withLine(QPainterPath path) {  // a subpath without area: there and back
  path.moveTo(10, 10);
  path.lineTo(190, 10);
  path.lineTo(10, 10);
  return path;
}

}  // namespace

// Each even-odd outline and its non-zero equivalent fill the same pixels; the fixtures are ones the
// non-zero rule alone would fill differently. Outlines that neither cross nor touch keep their curves.
TEST(FillRule, TheNonZeroEquivalentFillsWhatEvenOddFills) {
  QPainterPath twoDisks;
  twoDisks.addEllipse(QPointF(80, 100), 50, 50);
  twoDisks.addEllipse(QPointF(120, 100), 50, 50);
  const struct {
    const char* what;
    QPainterPath path;
    bool keepsCurves;
  } cases[] = {
      {"a ring (a hole in a disk)", ringPath({100, 100}, 80, 40), true},
      {"a ring in the hole of a ring", ringInRing(), true},
      {"forty nested squares", nestedSquares(), true},
      {"two crossing disks (the lens is a hole)", twoDisks, false},
      {"a pentagram crossing itself (the centre is a hole)", starPath(5), false},
      {"a ring with a subpath without area", withLine(ringPath({100, 100}, 80, 40)), true},
  };
  for (const auto& c : cases) {
    QPainterPath evenOdd = c.path;
    evenOdd.setFillRule(Qt::OddEvenFill);
    QPainterPath naive = evenOdd;
    naive.setFillRule(Qt::WindingFill);
    const QPainterPath converted = nonZeroEquivalent(evenOdd).value_or(QPainterPath());
    EXPECT_EQ(converted.fillRule(), Qt::WindingFill) << c.what;
    const QImage expected = filled(evenOdd);
    ASSERT_GT(differingPixels(expected, filled(naive)), 400) << c.what << ": the fixture shows the fault";
    EXPECT_LE(differingPixels(expected, filled(converted)), 12) << c.what;
    if (c.keepsCurves)
      EXPECT_EQ(curvesIn(converted), curvesIn(evenOdd)) << c.what;
  }
}

TEST(FillRule, ANonZeroOutlineComesBackUnchanged) {
  QPainterPath path = ringPath({100, 100}, 80, 40);
  path.setFillRule(Qt::WindingFill);
  EXPECT_EQ(nonZeroEquivalent(path), path);
}

// A star of 2001 points that goes round a thousand times crosses itself about two million times:
// it is refused at once, where rebuilding its region ran for more than five minutes. A star of 151
// points (about 11000 crossings) is still rebuilt.
TEST(FillRule, AnOutlineThatCrossesItselfTooOftenIsRefused) {
  EXPECT_FALSE(nonZeroEquivalent(starPath(2001)).has_value());
  const std::optional<QPainterPath> rebuilt = nonZeroEquivalent(starPath(151));
  ASSERT_TRUE(rebuilt.has_value());
  QPainterPath naive = starPath(151);
  naive.setFillRule(Qt::WindingFill);
  const int naiveDifference = differingPixels(filled(starPath(151)), filled(naive));
  // The pixels that differ are those whose centres lie within 1/100 unit of an edge.
  EXPECT_LE(differingPixels(filled(starPath(151)), filled(*rebuilt)), naiveDifference / 10) << naiveDifference;
}
