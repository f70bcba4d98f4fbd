/*
 * Tests renderDrawable, which takes drawable XML bytes, a target size in pixels and a density in
 * pixels per dp, and returns a TDrawableImage that holds either an image or an error text. The
 * first test feeds inputs the renderer must refuse and checks for a null image and the expected
 * reason. The second draws small vectors and a layer-list and probes single pixels. The third
 * damages a known-good file at random, with a fixed seed, and checks that exactly one of image and
 * error comes back.
 */
#include "vector/DrawableRender.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// A 10 x 10 dp vector (viewport 10 x 10) holding the body.
QByteArray vectorWith(const char* body, const char* rootAttributes = "") {
  // The root tag is left open so that extra root attributes can be added before ">". The viewport
  // equals the dp size, so one viewport unit is one dp. The "size not in dp" case rewrites the
  // literal text 10dp" android:height, which appears only here.
  return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<vector xmlns:android=\"http://schemas.android.com/apk/res/android\" "
                    "xmlns:aapt=\"http://schemas.android.com/aapt\" android:width=\"10dp\" android:height=\"10dp\" "
                    "android:viewportWidth=\"10\" android:viewportHeight=\"10\" ") +
         rootAttributes + ">" + body + "</vector>";
}

}  // namespace

// Errors are matched by prefix, so the renderer may add detail after the text listed in each case.
TEST(DrawableRender, RefusesWhatItDoesNotReadWithTheReason) {
  const struct {
    const char* what;
    QByteArray xml;
    const char* error;
  } cases[] = {
      {"a colour resource", vectorWith("<path android:pathData=\"M0 0H5V5z\" android:fillColor=\"@color/x\"/>"),
       "<path> refers to another resource (android:fillColor=\"@color/x\")"},
      {"a theme attribute", vectorWith("<path android:pathData=\"M0 0H5V5z\" android:fillColor=\"?attr/x\"/>"),
       "<path> refers to another resource"},
      {"a stroke", vectorWith("<path android:pathData=\"M0 0H5V5z\" android:strokeColor=\"#FF0000\"/>"),
       "the attribute android:strokeColor of <path> is not one the renderer reads"},
      {"a group transform", vectorWith("<group android:rotation=\"45\"/>"),
       "the attribute android:rotation of <group> is not one the renderer reads"},
      {"an unknown element", vectorWith("<text/>"), "<text> inside <vector> is not an element the renderer reads"},
      {"a root it does not draw", "<selector xmlns:android=\"http://schemas.android.com/apk/res/android\"/>",
       "<selector> is not a drawable the renderer reads"},
      {"an alpha on the vector", vectorWith("", "android:alpha=\"1\""), "the attribute android:alpha of <vector>"},
      {"a size not in dp", vectorWith("").replace("10dp\" android:height", "10sp\" android:height"),
       "android:width=\"10sp\" of <vector> is not in dp"},
      {"path data with an exponent", vectorWith("<path android:pathData=\"M0 0H5e1V5z\"/>"),
       "the pathData of <path>: an exponent at character 7"},
      {"a quadratic curve", vectorWith("<path android:pathData=\"M0 0Q5 5 5 0z\"/>"),
       "the pathData of <path>: the command 'Q' at character 5 is not one this program reads"},
      {"a clip without path data", vectorWith("<clip-path/>"), "<clip-path> has no android:pathData"},
      {"a fill type of its own", vectorWith("<path android:pathData=\"M0 0H5V5z\" android:fillType=\"odd\"/>"),
       "fillType=\"odd\" is neither nonZero nor evenOdd"},
      {"a sweep gradient",
       vectorWith("<path android:pathData=\"M0 0H5V5z\"><aapt:attr name=\"android:fillColor\"><gradient "
                  "android:type=\"sweep\" android:centerX=\"1\" android:centerY=\"1\"><item android:offset=\"0\" "
                  "android:color=\"#FF0000\"/><item android:offset=\"1\" android:color=\"#0000FF\"/></gradient>"
                  "</aapt:attr></path>"),
       "a <gradient> of type \"sweep\" is not one the renderer reads"},
      {"a gradient of one item",
       vectorWith("<path android:pathData=\"M0 0H5V5z\"><aapt:attr name=\"android:fillColor\"><gradient "
                  "android:startX=\"0\" android:startY=\"0\" android:endX=\"1\" android:endY=\"1\"><item "
                  "android:offset=\"0\" android:color=\"#FF0000\"/></gradient></aapt:attr></path>"),
       "a <gradient> has fewer than two items"},
      {"a colour that is not one", vectorWith("<path android:pathData=\"M0 0H5V5z\" android:fillColor=\"red\"/>"),
       "android:fillColor=\"red\" of <path> is not a colour"},
      {"another namespace", vectorWith("<x:path xmlns:x=\"urn:x\"/>"), "the element <path> is in an unknown namespace"},
      {"XML cut short", vectorWith("<path android:pathData=\"M0 0H5V5z\"/>").chopped(3), "the XML is not well formed"},
      {"not XML", "PNG\x89", "the XML is not well formed"},
      {"nothing", "", "the file holds no element"},
      {"groups nested too deep", vectorWith(QByteArray("<group>").repeated(40).append(QByteArray("</group>").repeated(40))),
       "the file has too many or too deeply nested elements"},
      {"a layer-list item of two drawables",
       "<layer-list xmlns:android=\"http://schemas.android.com/apk/res/android\"><item><shape><solid "
       "android:color=\"#FFFFFF\"/></shape><shape/></item></layer-list>",
       "an <item> does not hold exactly one drawable"},
      {"an oval", "<layer-list xmlns:android=\"http://schemas.android.com/apk/res/android\"><item><shape "
                  "android:shape=\"oval\"><solid android:color=\"#FFFFFF\"/></shape></item></layer-list>",
       "a <shape> that is not one solid rectangle"},
  };
  // Each case is drawn at 20 x 20 px and 2 px per dp, which fits the 10 dp vectors. A refusal must
  // give both a null image and an error that starts with the expected reason.
  for (const auto& c : cases) {
    const TDrawableImage image = renderDrawable(c.xml, QSize(20, 20), 2);
    EXPECT_TRUE(image.Image.isNull()) << c.what;
    EXPECT_TRUE(image.Error.startsWith(QString::fromUtf8(c.error))) << c.what << ": " << image.Error.toStdString();
  }
  // The empty vector is valid, so these errors can come only from the requested size: 0 px wide,
  // or 9000 x 20 px. Only the presence of an error is checked, not its wording.
  EXPECT_FALSE(renderDrawable(vectorWith(""), QSize(0, 20), 1).Error.isEmpty()) << "no pixels";
  EXPECT_FALSE(renderDrawable(vectorWith(""), QSize(9000, 20), 1).Error.isEmpty()) << "too many pixels";
}

// The fill rule, fillAlpha and a clip-path as Android applies them; a centred item at its own size.
TEST(DrawableRender, DrawsFillRulesAlphaClipsAndCentredItems) {
  // Two nested squares running the same way: the even-odd rule leaves the inner one empty.
  const char* squares = "M1 1H9V9H1zM3 3H7V7H3z";
  // At 1 px per dp each viewport unit is one pixel. Pixel (5, 5) lies in the inner square (3 to
  // 7), and pixel (2, 2) lies in the band between the squares. Both squares are drawn in the same
  // direction, so the centre winds twice: non-zero fills it and even-odd leaves it empty.
  const TDrawableImage nonZero = renderDrawable(
      vectorWith(QByteArray("<path android:fillColor=\"#0000FF\" android:pathData=\"") + squares + "\"/>"), QSize(10, 10), 1);
  const TDrawableImage evenOdd = renderDrawable(
      vectorWith(QByteArray("<path android:fillColor=\"#0000FF\" android:fillType=\"evenOdd\" android:pathData=\"") + squares + "\"/>"),
      QSize(10, 10), 1);
  // Joining the two error texts checks that both are empty in one assertion.
  ASSERT_EQ(nonZero.Error + evenOdd.Error, QString());
  EXPECT_EQ(nonZero.Image.pixelColor(5, 5), QColor(Qt::blue));
  EXPECT_EQ(evenOdd.Image.pixelColor(5, 5).alpha(), 0);
  EXPECT_EQ(evenOdd.Image.pixelColor(2, 2), QColor(Qt::blue));

  // At 2 px per dp the clip covers x 0 to 5 dp, which is 0 to 10 px. Pixel (4, 10) is inside the
  // clip and pixel (15, 10) is outside it.
  const TDrawableImage clipped = renderDrawable(
      vectorWith("<group><clip-path android:pathData=\"M0 0H5V10H0z\"/><path android:fillColor=\"#80FF0000\" "
                 "android:fillAlpha=\"0.5\" android:pathData=\"M0 0H10V10H0z\"/></group>"),
      QSize(20, 20), 2);
  ASSERT_EQ(clipped.Error, QString());
  // 0x80 is 128 / 255, about 0.502, and times fillAlpha 0.5 that gives about 0.25.
  EXPECT_NEAR(clipped.Image.pixelColor(4, 10).alphaF(), 0.25, 0.01) << "the colour's alpha times fillAlpha";
  EXPECT_EQ(clipped.Image.pixelColor(15, 10).alpha(), 0) << "clipped";

  // A green rectangle fills the screen, and a 20 x 10 dp red vector is centred over it at its own
  // size rather than stretched.
  const QByteArray splash =
      "<layer-list xmlns:android=\"http://schemas.android.com/apk/res/android\"><item><shape "
      "android:shape=\"rectangle\"><solid android:color=\"#00FF00\"/></shape></item><item android:gravity=\"center\">"
      "<vector android:width=\"20dp\" android:height=\"10dp\" android:viewportWidth=\"2\" android:viewportHeight=\"1\">"
      "<path android:fillColor=\"#FF0000\" android:pathData=\"M0 0H2V1H0z\"/></vector></item></layer-list>";
  // At 3 px per dp the logo spans x 20 to 80 and y 85 to 115 on the 100 x 200 screen.
  const TDrawableImage screen = renderDrawable(splash, QSize(100, 200), 3);  // the logo: 60 x 30 px
  ASSERT_EQ(screen.Error, QString());
  // Both points lie just inside opposite corners of the logo.
  for (const QPoint& p : {QPoint(21, 86), QPoint(78, 113)})
    EXPECT_EQ(screen.Image.pixelColor(p), QColor(Qt::red)) << p.x() << ", " << p.y();
  // Each point lies just outside one edge. Column 80 and row 115 start exactly where the logo
  // ends, so they show green.
  for (const QPoint& p : {QPoint(19, 100), QPoint(80, 100), QPoint(50, 84), QPoint(50, 115)})
    EXPECT_EQ(screen.Image.pixelColor(p), QColor(Qt::green)) << p.x() << ", " << p.y();
  // The same layer-list is refused at density 0. The vectors above were drawn at densities 1 and
  // 2.
  EXPECT_FALSE(renderDrawable(splash, QSize(100, 200), 0).Error.isEmpty()) << "a layer-list needs its density";
}

// Damaged files (bytes changed, cut or repeated at random) give an image or the reason, never both,
// and never bring the renderer down.
TEST(DrawableRender, DamagedFilesGiveAnImageOrTheReason) {
  // The good file combines a clip-path, the even-odd rule, a cubic curve and a radial gradient, so
  // random damage can land in each parser.
  const QByteArray good = vectorWith(
      "<group><clip-path android:pathData=\"M0 0H8V8H0z\"/><path android:fillType=\"evenOdd\" "
      "android:pathData=\"M1 1H9V9H1zM3 3c1 0 2 1 2 2 0 1-1 2-2 2z\"><aapt:attr name=\"android:fillColor\"><gradient "
      "android:type=\"radial\" android:centerX=\"5\" android:centerY=\"5\" android:gradientRadius=\"4\"><item "
      "android:offset=\"0\" android:color=\"#FF0000\"/><item android:offset=\"1\" android:color=\"#0000FF\"/>"
      "</gradient></aapt:attr></path></group>");
  // The undamaged file must draw first, so that a refusal later comes from the damage alone.
  ASSERT_EQ(renderDrawable(good, QSize(16, 16), 1).Error, QString());
  // Seed 7 makes all 3000 rounds the same on every run.
  QRandomGenerator random(7);
  int images = 0;
  for (int round = 0; round < 3000; ++round) {
    QByteArray bytes = good;
    // Rounds apply one, two or three changes in turn (1 + round % 3).
    for (int change = 0; change < 1 + round % 3; ++change) {
      const int at = random.bounded(int(bytes.size()));
      switch (random.bounded(3)) {
      // The three kinds of damage are: overwrite one byte with any value; remove 1 to 7 bytes; or
      // insert 1 to 11 bytes copied from elsewhere in the file. The upper bound of bounded is
      // exclusive.
      case 0: bytes[at] = char(random.bounded(256)); break;
      case 1: bytes.remove(at, random.bounded(1, 8)); break;
      default: bytes.insert(at, bytes.mid(random.bounded(int(bytes.size())), random.bounded(1, 12))); break;
      }
    }
    const TDrawableImage image = renderDrawable(bytes, QSize(16, 16), 1);
    // Passes only when an image comes with no error, or an error comes with no image. On failure
    // the damaged bytes are printed.
    ASSERT_NE(image.Image.isNull(), image.Error.isEmpty()) << bytes.constData();
    images += image.Image.isNull() ? 0 : 1;
  }
  // Ensures the damage does not reject every file; for example, a changed digit in a colour still
  // parses.
  EXPECT_GT(images, 0) << "some changes leave a drawable that still draws";
}
