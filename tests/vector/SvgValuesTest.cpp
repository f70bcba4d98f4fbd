// The pieces of the SVG drawing read on their own: lengths and their units, colours, transforms,
// path data (arcs above all) and the style sheet's selectors.
#include "vector/SvgCss.h"
#include "vector/SvgPathParse.h"
#include "vector/SvgValues.h"

#include "SvgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// Each case reads the text on one axis and expects a length in pixels or a refusal. Units convert
// at 96 pixels to the inch, so 2.54cm, 25.4mm, 101.6Q (quarter millimetres), 72pt and 6PC (six
// picas, with the unit's case ignored) all give 96. Spaces around the value are allowed. A space
// between number and unit is refused, and so are a unit alone, empty text and a number past the
// range of double.
TEST(SvgValues, ReadsLengthsInEveryUnit) {
  // The cases show what these three values are. 50% on X gives 100 and on Y gives 50, so 200 and
  // 100 are the reference width and height. 2em gives 24, so 12 is the font size, and 1ex is half
  // of it. Diagonal is sqrt((200² + 100²) / 2) ≈ 158.11, so 10% is about 15.81.
  const TSvgLengthContext context{200, 100, 12};
  const struct {
    const char* Text;
    TSvgAxis Axis;
    std::optional<double> Expected;
  } cases[] = {
      {"10", TSvgAxis::X, 10},        {" 10px ", TSvgAxis::X, 10},     {"1in", TSvgAxis::X, 96},
      {"2.54cm", TSvgAxis::X, 96},    {"25.4mm", TSvgAxis::Y, 96},     {"101.6Q", TSvgAxis::X, 96},
      {"72pt", TSvgAxis::X, 96},      {"6PC", TSvgAxis::X, 96},        {"50%", TSvgAxis::X, 100},
      {"50%", TSvgAxis::Y, 50},       {"10%", TSvgAxis::Diagonal, std::sqrt((200.0 * 200 + 100 * 100) / 2) / 10},
      {"2em", TSvgAxis::X, 24},       {"1ex", TSvgAxis::X, 6},         {"-1.5e1", TSvgAxis::X, -15},
      {"10 px", TSvgAxis::X, {}},     {"10furlongs", TSvgAxis::X, {}}, {"px", TSvgAxis::X, {}},
      {"", TSvgAxis::X, {}},          {"1e999", TSvgAxis::X, {}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.Text);
    const std::optional<double> length = svgLength(QString::fromUtf8(each.Text), each.Axis, context);
    // A refusal on one side only stops the case; values are compared only when both sides have
    // one.
    ASSERT_EQ(length.has_value(), each.Expected.has_value());
    if (length)
      EXPECT_NEAR(*length, *each.Expected, 1e-9);
  }
}

TEST(SvgValues, ReadsColoursInEveryCssForm) {
  const struct {
    const char* Text;
    std::optional<QColor> Expected;
  } cases[] = {
      {"red", QColor(255, 0, 0)},
      {" DarkSlateBlue ", QColor(72, 61, 139)},
      {"transparent", QColor(0, 0, 0, 0)},
      {"#abc", QColor(0xaa, 0xbb, 0xcc)},
      {"#abcd", QColor(0xaa, 0xbb, 0xcc, 0xdd)},
      {"#A0522D", QColor(0xa0, 0x52, 0x2d)},
      {"#A0522D80", QColor(0xa0, 0x52, 0x2d, 0x80)},
      {"rgb(20, 120, 200)", QColor(20, 120, 200)},
      {"rgba(20,120,200,0.6)", QColor(20, 120, 200, 153)},
      {"rgb(100% 50% 0% / 25%)", QColor(255, 128, 0, 64)},
      {"rgb(300, -5, 0)", QColor(255, 0, 0)},
      {"hsl(120, 100%, 25%)", QColor(0, 128, 0)},
      {"hsla(-240deg 100% 50% / 0.5)", QColor(0, 255, 0, 128)},
      {"#abcde", std::nullopt},
      {"#ggg", std::nullopt},
      {"rgb(1, 2)", std::nullopt},
      {"rgb(1 2 3 4 5)", std::nullopt},
      {"hwb(120 0% 0%)", std::nullopt},
      {"notacolour", std::nullopt},
      {"red)", std::nullopt},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.Text);
    const std::optional<QColor> colour = svgColour(QString::fromUtf8(each.Text));
    ASSERT_EQ(colour.has_value(), each.Expected.has_value());
    // rgba() packs alpha with the channels, so a wrong alpha fails the case as surely as a wrong
    // colour.
    if (colour)
      EXPECT_EQ(colour->rgba(), each.Expected->rgba());
  }
}

// A list applies right to left. For translate(10) scale(2), (1, 1) is scaled to (2, 2) and then
// moved by (10, 0), since one translate argument leaves y alone. Commas may separate functions.
// rotate(90 10 10) turns about (10, 10), and a 45° skew adds the other coordinate times 1. Empty
// text is the identity, not a refusal.
TEST(SvgValues, ReadsTransformListsRightToLeft) {
  const struct {
    const char* Text;
    QPointF From;
    std::optional<QPointF> To;
  } cases[] = {
      {"translate(10) scale(2)", {1, 1}, QPointF(12, 2)},
      {"scale(2,3),translate(1 1)", {0, 0}, QPointF(2, 3)},
      {"rotate(90 10 10)", {20, 10}, QPointF(10, 20)},
      {"skewX(45)", {0, 10}, QPointF(10, 10)},
      {"skewY(45)", {10, 0}, QPointF(10, 10)},
      {"matrix(1 0 0 1 5 6)", {1, 1}, QPointF(6, 7)},
      {"", {1, 1}, QPointF(1, 1)},
      {"scale(1,2,3)", {0, 0}, std::nullopt},
      {"translate(10", {0, 0}, std::nullopt},
      {"wobble(3)", {0, 0}, std::nullopt},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.Text);
    const std::optional<QTransform> transform = svgTransform(QString::fromUtf8(each.Text));
    ASSERT_EQ(transform.has_value(), each.To.has_value());
    if (transform) {
      const QPointF to = transform->map(each.From);
      EXPECT_NEAR(to.x(), each.To->x(), 1e-9);
      EXPECT_NEAR(to.y(), each.To->y(), 1e-9);
    }
  }
}

// Collects each element's coordinates in order, control points included; element types are not
// kept, so two paths match here when their points match.
QList<QPointF> pointsOf(const QPainterPath& path) {
  QList<QPointF> points;
  for (int i = 0; i < path.elementCount(); ++i)
    points.append(path.elementAt(i));
  return points;
}

// Arc flags may run into the next number ("1020" reads as 1, 0, 20). Pairs after a relative m are
// relative lines. A minus sign or a second decimal point starts a new number. A quadratic becomes
// a cubic whose controls lie two thirds of the way to its control, (10, 10) · 2/3 ≈ 6.667. T and S
// reflect the previous control about the current point, so (10, 10) about (10, 0) gives (10, -10).
TEST(SvgPathData, ReadsTheShortFormsAsTheLongOnes) {
  const struct {
    const char* Short;
    const char* Long;
  } cases[] = {
      {"M0 0a10 10 0 1020 0", "M0 0 A10 10 0 1 0 20 0"},
      {"M0,0a10,10,0,0,1,20,0", "M 0 0 A 10 10 0 0 1 20 0"},
      {"m5 5 10 0 0 10z", "M5 5 L15 5 L15 15 Z"},
      {"M1-2.5.5.5", "M1 -2.5 L0.5 0.5"},
      {"M1e1 2E0 h5 v-1e0", "M10 2 L15 2 L15 1"},
      {"M0 0 Q10 10 20 0 T40 0", "M0 0 C6.666666666666667 6.666666666666667 13.333333333333334 6.666666666666667 "
                                 "20 0 C26.666666666666668 -6.666666666666667 33.333333333333336 -6.666666666666667 40 0"},
      {"M0 0 C0 10 10 10 10 0 S20 -10 20 0", "M0 0 C0 10 10 10 10 0 C10 -10 20 -10 20 0"},
      {"M0 0 L10 10 L20 x 30 30", "M0 0 L10 10"},
      {"M0 0 L10 10 Z 5 5", "M0 0 L10 10 Z"},
      {"M0 0 A0 5 0 0 1 10 10", "M0 0 L10 10"},
      {"L10 10", ""},
      {"M0 0 A5 5 0 2 1 10 10", "M0 0"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.Short);
    // The last five cases show that reading stops at the first bad token and keeps what came
    // before: a stray "x", numbers after Z, data not opening with a move (empty path) and an arc
    // flag of 2 (arc dropped). A zero radius turns the arc into a line.
    const QList<QPointF> expected = pointsOf(svgPath(QString::fromUtf8(each.Long)));
    const QList<QPointF> got = pointsOf(svgPath(QString::fromUtf8(each.Short)));
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x(), expected[i].x(), 1e-9) << i;
      EXPECT_NEAR(got[i].y(), expected[i].y(), 1e-9) << i;
    }
  }
}

// Each arc is drawn on its ellipse (sampled from its cubic pieces) and bulges the way its flags say.
TEST(SvgPathData, DrawsArcsOnTheirEllipseAsTheFlagsSay) {
  // With radius 15 over a chord of 20, the centre lies sqrt(15² - 10²) ≈ 11.18 from the chord's
  // middle. The small arc then reaches 15 - 11.18 = 3.82 past the chord and the large one 11.18 +
  // 15 = 26.18.
  const struct {
    const char* Data;
    QPointF Centre;
    double Radius;
    double Top, Bottom;  // the arc's extent on y
  } cases[] = {
      // From (0, 0) to (20, 0) on a circle of radius 15: centres at (10, +-11.18).
      {"M0 0 A15 15 0 0 1 20 0", {10, 11.1803}, 15, -3.8197, 0},
      {"M0 0 A15 15 0 0 0 20 0", {10, -11.1803}, 15, 0, 3.8197},
      {"M0 0 A15 15 0 1 1 20 0", {10, -11.1803}, 15, -26.1803, 0},
      {"M0 0 A15 15 0 1 0 20 0", {10, 11.1803}, 15, 0, 26.1803},
      // Radii too small are scaled up to a half circle through the middle of the chord.
      {"M0 0 A1 1 0 0 1 20 0", {10, 0}, 10, -10, 0},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.Data);
    const QPainterPath path = svgPath(QString::fromUtf8(each.Data));
    EXPECT_EQ(path.currentPosition(), QPointF(20, 0));
    // Points along the whole length must stay within 0.02 of the circle, so a wrong centre or
    // radius fails even where the end points agree.
    for (double t = 0; t <= 1; t += 0.05) {
      const QPointF point = path.pointAtPercent(t);
      EXPECT_NEAR(std::hypot(point.x() - each.Centre.x(), point.y() - each.Centre.y()), each.Radius, 0.02) << t;
    }
    // The vertical extent tells a small arc from a large one and shows the side it bulges to,
    // which the distance check alone cannot.
    EXPECT_NEAR(path.boundingRect().top(), each.Top, 0.02);
    EXPECT_NEAR(path.boundingRect().bottom(), each.Bottom, 0.02);
  }
}

TEST(SvgCss, AppliesSimpleSelectorsBySpecificityAndLeavesTheOthersOut) {
  TCssSheet sheet;
  sheet.Add(uR"(/* c */ rect.c { fill: d } #i { fill: c !important } .c, circle { fill: b; stroke: x }
      rect { fill: a } g rect { fill: e } rect:hover { fill: f } @media print { rect { fill: g } }
      * { stroke: h } [x] { fill: i } broken { fill: )");
  // The element is a rect of class c with id i.
  const TCssDeclarations matched = sheet.Match(u"rect", {QStringLiteral("c")}, u"i");
  QStringList fills, strokes;
  for (const auto& [name, value] : matched)
    (name == u"fill" ? fills : strokes).append(value);
  EXPECT_EQ(fills, QStringList({u"a"_qs, u"b"_qs, u"d"_qs, u"c"_qs}));
  // The * rule's stroke comes before the .c rule's, by specificity.
  EXPECT_EQ(strokes, QStringList({u"h"_qs, u"x"_qs}));
  // With no class and no id, a path matches only the universal rule and gets just its one stroke.
  EXPECT_EQ(sheet.Match(u"path", {}, u"").size(), 1);  // * alone
  // Names are lower-cased and trimmed, and !important is stripped from the value. The comment and
  // empty entries are dropped, and entries lacking a colon or a name are skipped.
  const TCssDeclarations declared = cssDeclarations(u"fill:red; /* no */ STROKE : blue !important;;bad;:x");
  EXPECT_EQ(declared, TCssDeclarations({{u"fill"_qs, u"red"_qs}, {u"stroke"_qs, u"blue"_qs}}));
}

}  // namespace
