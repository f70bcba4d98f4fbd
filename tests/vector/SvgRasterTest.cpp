// SVG pictures drawn as pixels at an output's size: the whole picture, a part of it, the limits.
#include "vector/SvgRaster.h"
#include "vector/SvgScan.h"

#include "SvgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Four quadrants of a 100 x 100 view box on a picture of 200 x 200, with a line across one.
const QByteArray Quadrants = svgOf(R"~(<rect width="50" height="50" fill="#d02020"/>
    <rect x="50" width="50" height="50" fill="#20a020"/>
    <rect y="50" width="50" height="50" fill="#2020d0"/>
    <rect x="50" y="50" width="50" height="50" fill="#e0c020"/>
    <path d="M55 95 L95 55" stroke="black" stroke-width="4"/>)~",
                                   R"~(width="200" height="200" viewBox="0 0 100 100")~");

// The same picture with its view box cut down to a part, which librsvg draws at its own size.
QByteArray quadrantsCutTo(const QRectF& viewBox) {
  // A copy, because replace() changes the array in place and Quadrants is const. If the searched
  // text did not match Quadrants exactly, replace() would leave the picture whole and the
  // comparisons would fail.
  QByteArray svg = Quadrants;
  // With preserveAspectRatio none, librsvg stretches the part over the whole output, as the
  // stretched case below expects.
  return svg.replace("viewBox=\"0 0 100 100\"", QStringLiteral("viewBox=\"%1 %2 %3 %4\" preserveAspectRatio=\"none\"")
                                                  .arg(viewBox.x())
                                                  .arg(viewBox.y())
                                                  .arg(viewBox.width())
                                                  .arg(viewBox.height())
                                                  .toUtf8());
}

TEST(SvgRaster, DrawsTheWholePictureAtItsSize) {
  const QByteArray svg = svgOf(R"~(<circle cx="30" cy="20" r="15" fill="teal"/>)~", R"~(width="64" height="40")~");
  const TSvgImage image = renderSvgPicture(svg);
  ASSERT_EQ(image.Problem, QString());
  EXPECT_EQ(image.Image.size(), QSize(64, 40));
  EXPECT_EQ(image.Image.format(), QImage::Format_ARGB32_Premultiplied);
  // A fully transparent premultiplied pixel has the value 0.
  EXPECT_EQ(image.Image.pixel(60, 38), 0u) << "transparent where nothing is drawn";
  // teal is the named colour (0, 128, 128).
  EXPECT_EQ(image.Image.pixelColor(30, 20), QColor(0, 128, 128));
  EXPECT_LT(meanDifference(image.Image, rsvgRendering(svg, QSize(64, 40))), 0.5);
}

TEST(SvgRaster, DrawsAPartAtTheOutputsSizeAsLibrsvgDrawsThatPart) {
  const struct {
    QRectF Part;  // in the picture's pixels (200 x 200)
    QSize Output;
  } cases[] = {
      {{100, 100, 100, 100}, {16, 16}},
      {{60, 60, 120, 120}, {48, 48}},
      {{0, 50, 200, 100}, {90, 45}},
      {{20, 20, 100, 50}, {30, 30}},  // stretched
      {{0, 0, 200, 200}, {512, 512}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(each.Part.x()).arg(each.Part.y()).arg(each.Part.width())
                     .arg(each.Part.height()).toStdString());
    const TSvgImage image = renderSvgPart(Quadrants, each.Part, each.Output);
    ASSERT_EQ(image.Problem, QString());
    ASSERT_EQ(image.Image.size(), each.Output);
    // The part is given in the picture's 200 x 200 pixels, while the view box spans 100 units, so
    // every number is halved. For example, {60, 60, 120, 120} becomes the view box "30 30 60 60".
    const QRectF inViewBox(each.Part.topLeft() / 2, each.Part.size() / 2);
    // Measured: under 0.3 (the line's edges antialiased otherwise by cairo).
    EXPECT_LT(meanDifference(image.Image, rsvgRendering(quadrantsCutTo(inViewBox), each.Output)), 1.0);
  }
}

TEST(SvgRaster, RefusesSizesOutsideTheLimitsAndFilesTheScanRefuses) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    QRectF Part;
    QSize Output;
    QByteArray Svg;
    const char* Problem;
  } cases[] = {
      {{0, 0, 10, 10}, {0, 16}, Quadrants, "An image of 0 x 16 pixels cannot be drawn: each side must be 1 to 8192"},
      {{0, 0, 10, 10}, {8193, 1}, Quadrants, "An image of 8193 x 1 pixels cannot be drawn"},
      {{0, 0, 10, 10}, {-5, 5}, Quadrants, "cannot be drawn"},
      {{10, 10, 0, 10}, {16, 16}, Quadrants, "The part of the picture to draw has no area."},
      {{10, 10, 10, -1}, {16, 16}, Quadrants, "has no area"},
      {{nan, 0, 10, 10}, {16, 16}, Quadrants, "The part of the picture to draw is out of range."},
      {{0, 0, 10, 10}, {16, 16}, svgOf(R"~(<image href="a.png"/>)~"), "embedded image (<image>)"},
      {{0, 0, 10, 10}, {16, 16}, "not xml", "not well-formed XML"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.Problem);
    const TSvgImage image = renderSvgPart(each.Svg, each.Part, each.Output);
    EXPECT_TRUE(image.Problem.contains(QString::fromUtf8(each.Problem))) << image.Problem.toStdString();
    EXPECT_TRUE(image.Image.isNull());
  }
  // renderSvgPicture refuses a picture whose width is 0.
  EXPECT_TRUE(renderSvgPicture("<svg width=\"0\"/>").Problem.contains(u"width is 0"));
}

}  // namespace
