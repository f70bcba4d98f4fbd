/*
 * Turns a <text> element into positioned glyph outlines. TRunCollector walks the element and its
 * <tspan> descendants depth first. It collapses white space across run boundaries and carries each
 * element's x, y, dx and dy to the next run of text it produces. svgTextPieces then lays the runs
 * out with one pen, building each run's outlines at ReferencePixels and scaling them to its font
 * size. Runs from one x or y to the next form a chunk, which text-anchor shifts once all of the
 * chunk's advances are known.
 */
#include "vector/SvgText.h"

#include "vector/SvgScan.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <optional>

namespace {

// Glyphs are made at this pixel size and scaled, so that any size, fractions included, has the
// font's own outlines.
constexpr int ReferencePixels = 256;

// A stretch of collapsed text with its style. X and Y are set only when an element before it gave
// them; Dx and Dy sum every dx and dy given since the previous run.
struct TRun {
  QString Text;
  TSvgStyle Style;
  std::optional<double> X, Y;
  double Dx = 0, Dy = 0;
};

// Only the first entry of the list counts, so "10, 20 30" reads as "10". A blank list, or a first
// entry svgLength cannot read, gives nullopt.
std::optional<double> firstLength(const QString& list, TSvgAxis axis, const TSvgLengthContext& context) {
  QString text = list;
  text.replace(u',', u' ');
  const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
  if (parts.isEmpty())
    return std::nullopt;
  return svgLength(parts.front(), axis, context);
}

class TRunCollector {
public:
  TRunCollector(const TSvgTree& tree, const TSvgLengthContext& viewport) : FTree(tree), FViewport(viewport) {}
  void Element(int node, const TSvgStyle& style, int depth);
  std::vector<TRun> Take();

private:
  void positions(const TSvgNode& node, const TSvgStyle& style);
  void text(const QString& raw, const TSvgStyle& style);

  const TSvgTree& FTree;
  TSvgLengthContext FViewport;
  std::vector<TRun> FRuns;
  TRun FPending;
  // Starts true so leading white space is dropped, and is kept across runs so a space ending one
  // run swallows a space starting the next.
  bool FAfterSpace = true;
};

void TRunCollector::positions(const TSvgNode& node, const TSvgStyle& style) {
  // em and ex in x, y, dx and dy count against the element's own font size.
  const TSvgLengthContext context{FViewport.ViewportWidth, FViewport.ViewportHeight, style.FontSize};
  const auto read = [&](const char* name, TSvgAxis axis) {
    return firstLength(node.Properties.value(QString::fromLatin1(name)), axis, context);
  };
  if (const auto x = read("x", TSvgAxis::X))
    FPending.X = x;
  if (const auto y = read("y", TSvgAxis::Y))
    FPending.Y = y;
  // Offsets given before any text add up: dx="2" on <text> and dx="3" on its first <tspan> move
  // the first run by 5.
  FPending.Dx += read("dx", TSvgAxis::X).value_or(0);
  FPending.Dy += read("dy", TSvgAxis::Y).value_or(0);
}

void TRunCollector::text(const QString& raw, const TSvgStyle& style) {
  QString collapsed;
  for (QChar c : raw) {
    // Line breaks are dropped, not turned into spaces, so "a\nb" becomes "ab".
    if (c == u'\n' || c == u'\r')
      continue;
    const bool space = c == u' ' || c == u'\t';
    if (space && FAfterSpace)
      continue;
    collapsed += space ? QChar(u' ') : c;
    FAfterSpace = space;
  }
  if (collapsed.isEmpty())
    return;
  FPending.Text = collapsed;
  FPending.Style = style;
  FRuns.push_back(FPending);
  // Resetting means positions apply only to the first run after them.
  FPending = TRun();
}

void TRunCollector::Element(int node, const TSvgStyle& parent, int depth) {
  const TSvgNode& element = FTree.Nodes[node];
  if (depth > MaxSvgDepth || !svgDisplayed(element.Properties))
    return;
  const TSvgStyle style = svgChildStyle(parent, element.Properties, FViewport);
  positions(element, style);
  for (int child : element.Children) {
    const TSvgNode& each = FTree.Nodes[child];
    // Unnamed nodes are text runs; child elements other than tspan are skipped together with their
    // text.
    if (each.Name.isEmpty())
      text(each.Text, style);
    else if (each.Name == u"tspan")
      Element(child, style, depth + 1);
  }
}

// Moves the runs out, so it is meant to be called once. Leading spaces never survive because
// FAfterSpace starts true, so only the last run's trailing space needs removing.
std::vector<TRun> TRunCollector::Take() {
  if (!FRuns.empty() && FRuns.back().Text.endsWith(u' '))
    FRuns.back().Text.chop(1);
  return std::move(FRuns);
}

QFont fontOf(const TSvgStyle& style) {
  QFont font;
  if (!style.Families.isEmpty())
    font.setFamilies(style.Families);
  font.setPixelSize(ReferencePixels);
  font.setWeight(QFont::Weight(std::clamp(style.Weight, 1, 1000)));
  font.setItalic(style.Italic);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

}  // namespace

std::vector<TSvgTextPiece> svgTextPieces(const TSvgTree& tree, int text, const TSvgStyle& style,
                                         const TSvgLengthContext& viewport) {
  TRunCollector collector(tree, viewport);
  collector.Element(text, style, 0);
  std::vector<TSvgTextPiece> pieces;
  QPointF pen;
  size_t chunkStart = 0;
  double chunkAdvance = 0;
  // Shifts pieces from chunkStart up to end by Anchor/2 of the chunk's advance. With an advance of
  // 40, middle moves the pieces by -20 and end moves them by -40.
  const auto endChunk = [&](size_t end) {
    if (chunkStart >= end)
      return;
    const double shift = -chunkAdvance * pieces[chunkStart].Style.Anchor / 2;
    for (size_t i = chunkStart; i < end; ++i)
      pieces[i].Glyphs.translate(shift, 0);
  };
  for (const TRun& run : collector.Take()) {
    if (run.X || run.Y) {
      endChunk(pieces.size());
      chunkStart = pieces.size();
      chunkAdvance = 0;
    }
    // A missing x or y continues from where the previous run ended. The first run without them
    // starts at 0,0 plus its dx and dy.
    pen = QPointF(run.X.value_or(pen.x()) + run.Dx, run.Y.value_or(pen.y()) + run.Dy);
    const QFont font = fontOf(run.Style);
    // For example, FontSize 12 gives 12/256 = 0.046875, which scales both the outline and the
    // advance measured at the reference size.
    const double scale = run.Style.FontSize / ReferencePixels;
    QPainterPath glyphs;
    glyphs.addText(QPointF(0, 0), font, run.Text);
    const double advance = QFontMetricsF(font).horizontalAdvance(run.Text) * scale;
    pieces.push_back({QTransform(scale, 0, 0, scale, pen.x(), pen.y()).map(glyphs), run.Style});
    pen.rx() += advance;
    chunkAdvance += advance;
  }
  endChunk(pieces.size());
  return pieces;
}
