/*
 * Tests the path data functions against one another. pathDataProblem checks text against a set of
 * rules and names the first rule broken, with its 1-based character position. pathDataDecimals
 * picks how many decimals to write for a scale, and pathNumberText writes one number. pathDataOf
 * writes a QPainterPath through a transform, and pathFromData reads text back into a path and an
 * Error. The round-trip test chains them: each written text must pass the check, hold no exponent
 * or "-0", and read back to the transformed path within half a unit of the last decimal.
 */
#include "vector/PathData.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// One text for the checker, with a label that names it in failure messages.
struct TRuleCase {
  const char* what;
  const char* text;
  const char* problem;  // "" when the text keeps every rule, else a part of the expected phrase
};

// The accepted texts cover the looser parts of the grammar: commas or blanks as separators, a '-'
// parting two numbers, and a command repeated without its letter. The refused texts pin the
// character position that is reported. In "M1e5 0", for example, the 'e' is the third character,
// so the phrase ends "at character 3". In "M0 0L1 1E-2" the 'E' is the ninth.
const TRuleCase RuleCases[] = {
    {"absolute commands with spaces", "M0 0L10 10z", ""},
    {"commas and spaces", "M0,0 L10,10 Z", ""},
    {"relative commands, '-' parting numbers", "m1.5-2.25l3 4h5v-6c1 2 3 4 5 6z", ""},
    {"a repeated command without its letter", "M0 0L1 1 2 2 3 3", ""},
    {"a move's further pairs (lines)", "M0 0 1 1 2 0z", ""},
    {"every command letter", "M0 0Q1 1 2 2T3 3S1 1 2 2A5 5 0 1 0 10 10H1V2z", ""},
    {"blanks and line ends around everything", "  M 0 0 \n L 1 1\t", ""},
    {"empty", "", "the path data is empty"},
    {"only blanks", "  \n ", "the path data is empty"},
    {"not beginning with a move", "L0 0", "does not begin with a move (M or m) at character 1"},
    {"a number before any command", "5 5", "at character 1"},
    {"an exponent", "M1e5 0", "an exponent at character 3"},
    {"an exponent with a sign", "M0 0L1 1E-2", "an exponent at character 9"},
    {"no leading zero", "M.5 0", "a number without a digit before its decimal point at character 2"},
    {"no leading zero after a minus", "M-.5 0", "a number without a digit before its decimal point at character 2"},
    {"a second point starting a number", "M0.5.5 1", "a number without a digit before its decimal point at character 5"},
    {"nothing after the point", "M5. 0", "a decimal point without a digit after it at character 3"},
    {"a plus sign", "M+5 0", "a plus sign at character 2"},
    {"a pair cut short", "M0 0L1", "'L' takes its numbers in groups of 2 but has 1 at character 5"},
    {"a curve cut short", "M0 0c1 2 3 4 5", "'c' takes its numbers in groups of 6 but has 5"},
    {"a command without numbers", "M0 0L", "'L' takes its numbers in groups of 2 but has 0"},
    {"a close with numbers", "M0 0z1", "'z' takes no numbers but has 1 at character 5"},
    {"two commas", "M0,,0", "a comma where a number belongs at character 4"},
    {"a comma after the letter", "M,0 0", "a comma where a number belongs at character 2"},
    {"a comma at the end", "M0 0L1 1,", "a comma with no number after it at character 9"},
    {"an unknown letter", "M0 0X1 1", "'X' is neither a command nor part of a number at character 5"},
    {"another character", "M0 0L1 1#", "'#' is neither a command nor part of a number at character 9"},
    {"a digit of another script", "M\u0663 0", "is neither a command nor part of a number at character 2"},
    {"an arc flag of 2", "M0 0A5 5 0 2 0 1 1", "an arc flag that is neither 0 nor 1 at character 5"},
    {"a number past a float", "M999999999999999999999999999999999999999999 0", "a number too large for Android at character 2"},
};

}  // namespace

TEST(PathData, TheCheckNamesTheFirstRuleBroken) {
  for (const TRuleCase& c : RuleCases) {
    const QString problem = pathDataProblem(QString::fromUtf8(c.text));
    // A refused case is matched with contains() rather than equality, so only the telling part of
    // the phrase needs to be written out.
    if (*c.problem == 0)
      EXPECT_TRUE(problem.isEmpty()) << c.what << ": " << problem.toStdString();
    else
      EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << c.what << ": " << problem.toStdString();
  }
}

// More pixels per unit need more decimals to keep the rounding small on screen. At 1 pixel per
// unit, two decimals round by at most 0.005 units, which is 0.005 pixels. At 4 pixels per unit the
// same two decimals give 0.02 pixels, and at 5 a third decimal is expected. The largest case, 1e9,
// expects 6.
TEST(PathData, DecimalsKeepRoundingFarBelowAPixel) {
  const struct {
    double pixelsPerUnit;
    int decimals;
  } cases[] = {{0.01, 0}, {0.04, 0}, {0.1, 1}, {1, 2}, {4, 2}, {5, 3}, {40, 3}, {1e9, 6}};
  for (const auto& c : cases)
    EXPECT_EQ(pathDataDecimals(c.pixelsPerUnit), c.decimals) << c.pixelsPerUnit;
}

// Numbers are rounded before they are printed, and trailing zeros and a bare point are dropped.
// 0.1 + 0.2 at 6 decimals prints "0.3", not its binary tail. A negative value that rounds to zero
// prints "0": -0.004 at 2 decimals gives "0", while -0.006 gives "-0.01". NaN also prints "0".
TEST(PathData, NumbersHaveNoExponentNoMinusZeroAndALeadingZero) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {0.5, 2, "0.5"},         {-0.5, 2, "-0.5"},         {3.0, 2, "3"},          {-0.004, 2, "0"},
      {-0.006, 2, "-0.01"},    {1e-7, 2, "0"},            {-1e-7, 6, "0"},        {0.000001, 6, "0.000001"},
      {12.3456, 0, "12"},      {123456789.125, 2, "123456789.13"}, {1e20, 2, "100000000000000000000"},
      {0.1 + 0.2, 6, "0.3"},   {NAN, 2, "0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pathNumberText(c.value, c.decimals).toStdString(), c.text) << c.value;
}

TEST(PathData, WritesTheShorterFormOfEachSegment) {
  QPainterPath square;
  square.addRect(10, 10, 10, 10);
  // addRect gives a move, three lines and a line back to the start. The last line is folded into
  // the z. "H20" and "h10" are equally long, and the absolute form is the one written.
  EXPECT_EQ(pathDataOf(square, QTransform(), 2).toStdString(), "M10 10H20V20H10z");

  // "L1001.25 2001.5" against "l1 1" shows the saving. The final line back to the start is again
  // carried by the z.
  QPainterPath far;  // relative numbers are shorter far from the origin; the letter is not repeated
  far.moveTo(1000.25, 2000.5);
  far.lineTo(1001.25, 2001.5);
  far.lineTo(1002.25, 2003.5);
  far.lineTo(1000.25, 2000.5);
  EXPECT_EQ(pathDataOf(far, QTransform(), 2).toStdString(), "M1000.25 2000.5l1 1 1 2z");

  QPainterPath degenerate;  // zero-length segments and a bare move draw nothing
  degenerate.moveTo(5, 5);
  degenerate.moveTo(1, 1);
  // At 2 decimals this segment rounds to no length and is dropped. The next line, from (1.001,
  // 1.001) to (4, 1), keeps y at 1 after rounding, so it is written as H4. The moves to (5, 5) and
  // (9, 9) have no segments and leave nothing.
  degenerate.lineTo(1.001, 1.001);
  degenerate.lineTo(4, 1);
  degenerate.moveTo(9, 9);
  EXPECT_EQ(pathDataOf(degenerate, QTransform(), 2).toStdString(), "M1 1H4");
  // An empty path gives an empty string.
  EXPECT_EQ(pathDataOf(QPainterPath(), QTransform(), 2), QString());

  QPainterPath huge;
  huge.moveTo(0, 0);
  // A coordinate out of range gives an empty string rather than part of the text.
  huge.lineTo(2e9, 1);
  EXPECT_EQ(pathDataOf(huge, QTransform(), 2), QString()) << "out of range";
}

namespace {

// A path of random lines and curves, some subpaths closed. The x coordinates are of every size,
// down to those that round to 0 (or would to "-0"); the y coordinates are large enough that no
// segment rounds to nothing, which the writer would leave out.
QPainterPath randomPath(QRandomGenerator& random) {
  // Each x draws its magnitude from four scales. At one or two decimals a value on the 0.003 scale
  // rounds to 0, and a negative one tests that no "-0" is written.
  const auto x = [&] {
    const double scales[] = {0.003, 1, 100, 5000};
    return (random.generateDouble() * 2 - 1) * scales[random.bounded(4)];
  };
  const auto y = [&] { return (random.generateDouble() * 2 - 1) * (random.bounded(2) ? 100 : 5000); };
  QPainterPath path;
  // A generator seeded with the same number gives the same path, so a failing seed can be run
  // again.
  for (int subpath = 0; subpath < 3; ++subpath) {
    path.moveTo(x(), y());
    for (int segment = 0; segment < 5; ++segment) {
      if (random.bounded(2))
        path.lineTo(x(), y());
      else
        path.cubicTo(x(), y(), x(), y(), x(), y());
    }
    if (random.bounded(2))
      path.closeSubpath();
  }
  return path;
}

// The same elements (kind and place within the tolerance) in the same order.
void expectSameOutline(const QPainterPath& expected, const QPainterPath& actual, double tolerance, int seed) {
  // The counts are asserted first, so elementAt below never reads past the end of the shorter
  // path. cubicTo adds three elements (CurveTo and two CurveToData), so comparing the types also
  // shows that curves stayed curves.
  ASSERT_EQ(expected.elementCount(), actual.elementCount()) << "seed " << seed;
  for (int i = 0; i < expected.elementCount(); ++i) {
    const QPainterPath::Element e = expected.elementAt(i), a = actual.elementAt(i);
    EXPECT_EQ(e.type, a.type) << "seed " << seed << " element " << i;
    EXPECT_NEAR(e.x, a.x, tolerance) << "seed " << seed << " element " << i;
    EXPECT_NEAR(e.y, a.y, tolerance) << "seed " << seed << " element " << i;
  }
}

}  // namespace

// Written, checked, read back: the same outline within the rounding, curves still curves, and the
// text never holds an exponent or a "-0".
TEST(PathData, WrittenPathsPassTheCheckAndReadBackTheSame) {
  // Matches "-0" unless a decimal part with a nonzero digit follows. "-0.05" passes, while "-0",
  // "-0.0" and "-0.00" are caught.
  const QRegularExpression minusZero(QStringLiteral("-0(?![.][0-9]*[1-9])"));
  // QTransform products apply the left factor first, so a point (x, y) becomes (0.5x, 7 - 0.5y).
  // The writer must apply the flip as well as the scale.
  const QTransform transform = QTransform::fromScale(0.5, -0.5) * QTransform::fromTranslate(0, 7);
  for (int seed = 1; seed <= 300; ++seed) {
    QRandomGenerator random(seed);
    const QPainterPath path = randomPath(random);
    // The seeds cycle the decimals through 1, 2, 3 and 4.
    const int decimals = seed % 4 + 1;
    const QString text = pathDataOf(path, transform, decimals);
    ASSERT_EQ(pathDataProblem(text), QString()) << "seed " << seed << ": " << text.toStdString();
    // No command the writer uses is a lowercase 'e', so any 'e' in the text comes from an
    // exponent.
    EXPECT_FALSE(text.contains(QLatin1Char('e')) || text.contains(minusZero)) << text.toStdString();
    const TPathDataRead read = pathFromData(text);
    ASSERT_EQ(read.Error, QString()) << "seed " << seed;
    // The path is compared after the transform, because the text holds transformed numbers. The
    // tolerance is half a unit in the last decimal, for example 0.005 at 2 decimals, plus 1e-9 for
    // binary representation.
    expectSameOutline(transform.map(path), read.Path, 0.5 * std::pow(10.0, -decimals) + 1e-9, seed);
  }
}

// Each case lists the elements' points in order. In the last case, z adds a line back to (0, 0).
// The relative l then starts a new subpath at that same start point, so (0, 0) appears twice
// before (0, 5). In the second case, the first m from the origin places (1, 1), and its further
// pairs are relative lines.
TEST(PathData, TheReaderTakesHVAndRepeatsAndRefusesOtherCommands) {
  const struct {
    const char* text;
    QPolygonF points;
  } cases[] = {
      {"M1 2H5V7h-2v-1z", QPolygonF({{1, 2}, {5, 2}, {5, 7}, {3, 7}, {3, 6}, {1, 2}})},
      {"m1 1 2 0 0 2", QPolygonF({{1, 1}, {3, 1}, {3, 3}})},
      {"M0 0L1 1 2 0m1 1l1 0", QPolygonF({{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 1}})},
      {"M0 0L1 0zl0 5", QPolygonF({{0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 5}})},
  };
  for (const auto& c : cases) {
    const TPathDataRead read = pathFromData(QString::fromLatin1(c.text));
    ASSERT_EQ(read.Error, QString()) << c.text;
    QPolygonF points;
    for (int i = 0; i < read.Path.elementCount(); ++i)
      points << read.Path.elementAt(i);
    EXPECT_EQ(points, c.points) << c.text;
  }
  const TPathDataRead quadratic = pathFromData(QStringLiteral("M0 0L1 1Q1 1 2 2"));
  // A refused command leaves the path empty, so the "L1 1" read before it is dropped.
  EXPECT_TRUE(quadratic.Path.isEmpty());
  EXPECT_EQ(quadratic.Error, QStringLiteral("the command 'Q' at character 9 is not one this program reads"));
  EXPECT_EQ(pathFromData(QStringLiteral("M0 0a1 1 0 0 1 2 2")).Error,
            QStringLiteral("the command 'a' at character 5 is not one this program reads"));
  // The reader refuses a number without a leading digit, with the same phrase as the checker.
  EXPECT_EQ(pathFromData(QStringLiteral("M.5 0")).Error,
            QStringLiteral("a number without a digit before its decimal point at character 2"));
}
