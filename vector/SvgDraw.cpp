/*
 * Walks a parsed SVG tree from its root and paints each displayed element onto a QPainter. TDrawer
 * holds the painter, the tree, the root viewport that percentage lengths count against, and a
 * device-to-picture transform fixed when it is built. element() is the one entry for each node: it
 * pushes the node's transform inside a painter save and restore, then content() hands off to
 * containers, <switch>, <use>, <text> or a plain shape. <use> reaches elements and <symbol>s that
 * are never drawn where they stand, and FInUse keeps it from looping. FDrawn and the depth
 * argument cap the work, and shape() sets opacity, brush and pen for each shape before drawing it.
 */
#include "vector/SvgDraw.h"

#include "vector/SvgGradient.h"
#include "vector/SvgPathParse.h"
#include "vector/SvgScan.h"
#include "vector/SvgStyle.h"
#include "vector/SvgText.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace {

// Elements drawn where they stand; every other element is drawn only through a reference, or never.
bool drawnWhereItStands(const QString& name) {
  // The names match exactly and by case; <symbol> and the gradients are not listed, so they paint
  // only through a <use> or as a paint.
  static const QStringList names = {u"svg"_qs, u"g"_qs, u"a"_qs, u"switch"_qs, u"use"_qs, u"path"_qs,
                                    u"rect"_qs, u"circle"_qs, u"ellipse"_qs, u"line"_qs, u"polyline"_qs,
                                    u"polygon"_qs, u"text"_qs};
  return names.contains(name);
}

// An ellipse as SVG draws it: from its rightmost point, clockwise on the screen (which dashes show).
QPainterPath ellipsePath(QPointF centre, double rx, double ry) {
  // Each quarter of the ellipse is one cubic whose control points lie k radii along the tangents
  // at its two ends; the four pieces meet at the ends of the axes.
  constexpr double k = 0.5522847498307936;
  const auto at = [&](double x, double y) { return centre + QPointF(x * rx, y * ry); };
  QPainterPath path(at(1, 0));
  path.cubicTo(at(1, k), at(k, 1), at(0, 1));
  path.cubicTo(at(-k, 1), at(-1, k), at(-1, 0));
  path.cubicTo(at(-1, -k), at(-k, -1), at(0, -1));
  path.cubicTo(at(k, -1), at(1, -k), at(1, 0));
  path.closeSubpath();
  return path;
}

// Where a view box lands on a viewport as preserveAspectRatio says ("xMidYMid meet" when it cannot
// be read).
QTransform viewBoxPlacement(const QRectF& box, const QRectF& viewport, const QString& aspect) {
  // The first word is the alignment and the second is meet or slice; an empty attribute keeps the
  // default alignment and, with no second word, meet.
  const QStringList words = aspect.simplified().split(u' ', Qt::SkipEmptyParts);
  const QString align = words.value(0, u"xMidYMid"_qs);
  const double sx = viewport.width() / box.width(), sy = viewport.height() / box.height();
  if (align == u"none")
    return QTransform::fromTranslate(-box.x(), -box.y()) * QTransform::fromScale(sx, sy) *
           QTransform::fromTranslate(viewport.x(), viewport.y());
  // Meet takes the smaller scale so the whole box fits, and slice the larger so it covers the
  // viewport. For example, a 100 x 100 box on a 200 x 100 viewport gives sx = 2 and sy = 1, so
  // meet scales by 1 and slice by 2.
  const double scale = words.value(1) == u"slice" ? std::max(sx, sy) : std::min(sx, sy);
  const auto part = [&align](const char* min, const char* mid) {
    if (align.contains(QLatin1StringView(min)))
      return 0.0;
    // Min gives 0 and Mid gives 0.5. An eight-letter word with neither, such as xMaxYMax, gives 1,
    // and any other word gives 0.5, so an alignment that cannot be read acts as the middle.
    return align.contains(QLatin1StringView(mid)) || align.size() != 8 ? 0.5 : 1.0;
  };
  const double ax = part("xMin", "xMid"), ay = part("YMin", "YMid");
  // The alignment shares out the space left on each axis. In the example above with xMidYMid meet,
  // x = 0 + (200 − 100 × 1) × 0.5 = 50 and y = 0.
  const QPointF offset(viewport.x() + (viewport.width() - box.width() * scale) * ax,
                       viewport.y() + (viewport.height() - box.height() * scale) * ay);
  // Qt composes from left to right: the box's origin moves to 0, the box is scaled, then it moves
  // to its place in the viewport.
  return QTransform::fromTranslate(-box.x(), -box.y()) * QTransform::fromScale(scale, scale) *
         QTransform::fromTranslate(offset.x(), offset.y());
}

// Holds the state of one drawing pass; drawSvgTree builds one for each call, and Run() starts at
// node 0, the root, with a default style at depth 0.
class TDrawer {
public:
  TDrawer(QPainter& painter, const TSvgTree& tree, const QRectF& viewBox, const QTransform& userToPicture);
  void Run() { element(0, TSvgStyle(), 0); }

private:
  void element(int node, const TSvgStyle& parent, int depth);
  void content(int node, const TSvgStyle& parent, const TSvgStyle& style, int depth);
  void children(int node, const TSvgStyle& style, int depth);
  void firstChild(int node, const TSvgStyle& style, int depth);
  void use(int node, const TSvgStyle& style, int depth);
  void symbol(int node, const TSvgStyle& style, const QRectF& viewport, int depth);
  void text(int node, const TSvgStyle& parent);
  QPainterPath geometry(const TSvgNode& node, const TSvgStyle& style) const;
  QPainterPath rect(const TSvgNode& node, const TSvgStyle& style) const;
  double length(const TSvgNode& node, const char* name, TSvgAxis axis, const TSvgStyle& style,
                double fallback = 0) const;
  void shape(QPainterPath path, const TSvgStyle& style, bool fills);
  void nonScalingStroke(const QPainterPath& path, const TSvgStyle& style);
  QBrush brush(const TSvgPaintSpec& paint, double opacity, const TSvgStyle& style) const;
  QPen pen(const TSvgStyle& style) const;

  QPainter& FPainter;
  const TSvgTree& FTree;
  // The root view box's size, with a font size of 16, is the length context everywhere; length()
  // swaps in the element's own font size.
  TSvgLengthContext FViewport;
  // The painter's transform at construction, inverted, goes from the device back to root user
  // units, and userToPicture then goes on to the picture's pixels; only non-scaling strokes use
  // it.
  QTransform FDeviceToPicture;
  // One flag per node, set while a <use> is drawing that node, so a reference back to it from
  // inside the copy is skipped instead of recursing.
  std::vector<bool> FInUse;  // the elements a <use> being drawn copies
  // Counts every element and symbol visited in the pass, drawn or not, <use> copies included.
  qint64 FDrawn = 0;
};

TDrawer::TDrawer(QPainter& painter, const TSvgTree& tree, const QRectF& viewBox, const QTransform& userToPicture)
    : FPainter(painter), FTree(tree), FViewport{viewBox.width(), viewBox.height(), 16},
      FDeviceToPicture(painter.worldTransform().inverted() * userToPicture), FInUse(tree.Nodes.size(), false) {}

void TDrawer::element(int node, const TSvgStyle& parent, int depth) {
  const TSvgNode& each = FTree.Nodes[node];
  // FDrawn rises before the other tests, so elements that are passed over still count toward
  // MaxSvgDrawnElements. Depth grows by one for each nested child and each <use> target.
  if (++FDrawn > MaxSvgDrawnElements || depth > 2 * MaxSvgDepth || !drawnWhereItStands(each.Name) ||
      !svgDisplayed(each.Properties))
    return;
  // The style is worked out from the parent's computed style and this node's properties.
  const TSvgStyle style = svgChildStyle(parent, each.Properties, FViewport);
  // This save pairs with the restore below, so this node's transform, and any translation or view
  // box that a <use> or symbol adds under it, stay inside this element.
  FPainter.save();
  // The root's transform attribute is not applied. Any other node's transform goes before the
  // painter's current one, so it acts in the element's own coordinates.
  if (node != 0)
    FPainter.setWorldTransform(svgTransform(each.Properties.value(u"transform"_qs)).value_or(QTransform()) *
                               FPainter.worldTransform());
  // content() gets both styles because <text> works out its runs from the parent's style.
  content(node, parent, style, depth);
  FPainter.restore();
}

// A text's runs work out their own styles from the text's parent's.
void TDrawer::content(int node, const TSvgStyle& parent, const TSvgStyle& style, int depth) {
  const QString& name = FTree.Nodes[node].Name;
  // Containers draw each child. Every other name reaching here is a shape that geometry() builds,
  // and a <line> is only stroked, never filled.
  if (name == u"svg" || name == u"g" || name == u"a")
    children(node, style, depth);
  else if (name == u"switch")
    firstChild(node, style, depth);
  else if (name == u"use")
    use(node, style, depth);
  else if (name == u"text")
    text(node, parent);
  else
    shape(geometry(FTree.Nodes[node], style), style, name != u"line");
}

void TDrawer::children(int node, const TSvgStyle& style, int depth) {
  for (int child : FTree.Nodes[node].Children)
    element(child, style, depth + 1);
}

void TDrawer::firstChild(int node, const TSvgStyle& style, int depth) {
  for (int child : FTree.Nodes[node].Children) {
    const TSvgNode& each = FTree.Nodes[child];
    // Only the first child whose name can be drawn is tried. If element() then passes it over (not
    // displayed, or over a limit), no later child is tried.
    if (drawnWhereItStands(each.Name)) {
      element(child, style, depth + 1);
      return;
    }
  }
}

void TDrawer::use(int node, const TSvgStyle& style, int depth) {
  const TSvgNode& each = FTree.Nodes[node];
  const QString href = each.Properties.value(u"href"_qs).trimmed();
  // Only a local "#id" reference is followed; any other href, or an id that is not in the tree,
  // gives -1 and nothing is drawn.
  const int target = href.startsWith(u'#') ? FTree.Ids.value(href.mid(1), -1) : -1;
  if (target < 0 || FInUse[target])
    return;
  // The flag is set for the length of the copy and cleared after it, so the same target can be
  // used again side by side, but not from inside itself.
  FInUse[target] = true;
  const QPointF at(length(each, "x", TSvgAxis::X, style), length(each, "y", TSvgAxis::Y, style));
  // The translation lands on the <use> element's own saved state, after its transform, so the
  // target is drawn at x, y in the use's units.
  FPainter.translate(at);
  // A symbol gets a viewport of the use's width and height, each 100% of the root viewport when
  // missing; any other target goes through element() with the usual checks.
  if (FTree.Nodes[target].Name == u"symbol")
    symbol(target, style,
           QRectF(0, 0, length(each, "width", TSvgAxis::X, style, FViewport.ViewportWidth),
                  length(each, "height", TSvgAxis::Y, style, FViewport.ViewportHeight)),
           depth + 1);
  else
    element(target, style, depth + 1);
  FInUse[target] = false;
}

void TDrawer::symbol(int node, const TSvgStyle& parent, const QRectF& viewport, int depth) {
  const TSvgNode& each = FTree.Nodes[node];
  // Symbols are not drawn where they stand, so this repeats element()'s count and display test. A
  // viewport whose width or height is not over 0 draws nothing.
  if (++FDrawn > MaxSvgDrawnElements || !svgDisplayed(each.Properties) || viewport.isEmpty())
    return;
  const TSvgStyle style = svgChildStyle(parent, each.Properties, FViewport);
  const std::optional<QList<double>> box = svgNumberList(each.Properties.value(u"viewBox"_qs));
  // Without a view box of four numbers with positive width and height, the children are drawn in
  // the use's units, unscaled.
  if (box && box->size() == 4 && (*box)[2] > 0 && (*box)[3] > 0)
    FPainter.setWorldTransform(viewBoxPlacement(QRectF((*box)[0], (*box)[1], (*box)[2], (*box)[3]), viewport,
                                                each.Properties.value(u"preserveAspectRatio"_qs)) *
                               FPainter.worldTransform());
  children(node, style, depth);
}

void TDrawer::text(int node, const TSvgStyle& parent) {
  // Each run carries its own glyph outlines and style and is filled like any other shape.
  for (const TSvgTextPiece& piece : svgTextPieces(FTree, node, parent, FViewport))
    shape(piece.Glyphs, piece.Style, true);
}

double TDrawer::length(const TSvgNode& node, const char* name, TSvgAxis axis, const TSvgStyle& style,
                       double fallback) const {
  // The font size comes from the element's style, so em lengths follow it; percentages still count
  // against the root viewport.
  const TSvgLengthContext context{FViewport.ViewportWidth, FViewport.ViewportHeight, style.FontSize};
  return svgLength(node.Properties.value(QLatin1StringView(name)), axis, context).value_or(fallback);
}

QPainterPath TDrawer::rect(const TSvgNode& node, const TSvgStyle& style) const {
  const QRectF box(length(node, "x", TSvgAxis::X, style), length(node, "y", TSvgAxis::Y, style),
                   length(node, "width", TSvgAxis::X, style), length(node, "height", TSvgAxis::Y, style));
  QPainterPath path;
  // The comparison is false for NaN, so NaN sizes are refused here too.
  if (!(box.width() > 0 && box.height() > 0))
    return path;
  // -1 marks a missing radius. If one is missing it takes the other's value; if both are missing
  // they stay negative and clamp to 0, which gives square corners.
  double rx = length(node, "rx", TSvgAxis::X, style, -1), ry = length(node, "ry", TSvgAxis::Y, style, -1);
  if (rx < 0)
    rx = ry;
  if (ry < 0)
    ry = rx;
  // For example, rx = 30 with no ry on a 40 x 100 box gives ry = 30; rx is then clamped to 20 and
  // ry stays 30.
  rx = std::clamp(rx, 0.0, box.width() / 2);
  ry = std::clamp(ry, 0.0, box.height() / 2);
  if (rx > 0 && ry > 0)
    path.addRoundedRect(box, rx, ry, Qt::AbsoluteSize);
  else
    path.addRect(box);
  return path;
}

QPainterPath TDrawer::geometry(const TSvgNode& node, const TSvgStyle& style) const {
  const QString& name = node.Name;
  if (name == u"path")
    return svgPath(node.Properties.value(u"d"_qs));
  if (name == u"rect")
    return rect(node, style);
  if (name == u"polyline" || name == u"polygon")
    return svgPolyline(node.Properties.value(u"points"_qs), name == u"polygon");
  if (name == u"line") {
    QPainterPath path(QPointF(length(node, "x1", TSvgAxis::X, style), length(node, "y1", TSvgAxis::Y, style)));
    path.lineTo(length(node, "x2", TSvgAxis::X, style), length(node, "y2", TSvgAxis::Y, style));
    return path;
  }
  // Circles and ellipses share this centre. Any other name leaves both radii at 0, so it yields an
  // empty path, which shape() skips.
  const QPointF centre(length(node, "cx", TSvgAxis::X, style), length(node, "cy", TSvgAxis::Y, style));
  double rx = 0, ry = 0;
  if (name == u"circle") {
    rx = ry = length(node, "r", TSvgAxis::Diagonal, style);
  } else if (name == u"ellipse") {
    rx = length(node, "rx", TSvgAxis::X, style, -1);
    ry = length(node, "ry", TSvgAxis::Y, style, -1);
    // The same rule as the rectangle's corner radii applies: a missing radius takes the other's
    // value.
    rx = rx < 0 ? ry : rx;
    ry = ry < 0 ? rx : ry;
  }
  return rx > 0 && ry > 0 ? ellipsePath(centre, rx, ry) : QPainterPath();
}

void TDrawer::shape(QPainterPath path, const TSvgStyle& style, bool fills) {
  if (!style.Visible || path.isEmpty())
    return;
  path.setFillRule(style.FillRule);
  // Opacity is set per shape, so the shapes of a translucent group show through each other, and so
  // does a stroke over its fill.
  FPainter.setOpacity(style.Opacity);
  FPainter.setBrush(fills ? brush(style.Fill, style.FillOpacity, style) : QBrush(Qt::NoBrush));
  // A non-scaling stroke is drawn afterwards as a separate filled outline, so only the fill is
  // drawn here.
  FPainter.setPen(style.NonScaling ? QPen(Qt::NoPen) : pen(style));
  FPainter.drawPath(path);
  if (style.NonScaling)
    nonScalingStroke(path, style);
}

// The stroke made in the picture's pixels and drawn as a fill in user units.
void TDrawer::nonScalingStroke(const QPainterPath& path, const TSvgStyle& style) {
  const QPen stroke = pen(style);
  // Maps current user units to the device, then the device to the picture's pixels.
  const QTransform toPicture = FPainter.worldTransform() * FDeviceToPicture;
  if (stroke.style() == Qt::NoPen || !toPicture.isInvertible())
    return;
  // The path is stroked in picture pixels and the outline is mapped back to user units. When the
  // painter maps it forward again, the stroke is the pen's width in picture pixels, whatever scale
  // the painter adds.
  QPainterPath outline = toPicture.inverted().map(QPainterPathStroker(stroke).createStroke(toPicture.map(path)));
  // Winding fill keeps solid the places where the stroker's outline overlaps itself.
  outline.setFillRule(Qt::WindingFill);
  FPainter.setPen(Qt::NoPen);
  FPainter.setBrush(stroke.brush());
  FPainter.drawPath(outline);
}

QBrush TDrawer::brush(const TSvgPaintSpec& paint, double opacity, const TSvgStyle& style) const {
  // A paint that names a gradient uses it when the id resolves to one; an id that is missing or
  // names something else falls through to none or to the paint's colour.
  if (!paint.Id.isEmpty())
    if (const std::optional<QBrush> gradient = svgGradientBrush(FTree, FTree.Ids.value(paint.Id, -1), opacity,
                                                                {FViewport.ViewportWidth, FViewport.ViewportHeight,
                                                                 style.FontSize}))
      return *gradient;
  if (paint.None)
    return Qt::NoBrush;
  return svgPaintColour(paint, style, opacity);
}

QPen TDrawer::pen(const TSvgStyle& style) const {
  // The stroke's paint goes through the same brush() as fills, so gradients and none work for
  // strokes as well.
  const QBrush paint = brush(style.Stroke, style.StrokeOpacity, style);
  const double width = style.StrokeWidth;
  // A width that is 0, negative or NaN draws no stroke.
  if (paint.style() == Qt::NoBrush || !(width > 0))
    return Qt::NoPen;
  QPen pen(paint, width, Qt::SolidLine, style.Cap, style.Join);
  // Qt's SvgMiterJoin takes SVG's limit as it stands (and bevels past it, as SVG does).
  pen.setMiterLimit(style.MiterLimit);
  // QPen counts dash lengths and offset in pen widths, while SVG gives user units. A width of 2
  // with dashes "4 2" becomes the pattern 2 1.
  if (!style.Dashes.isEmpty()) {
    QList<qreal> pattern;
    for (double dash : style.Dashes)
      pattern.append(dash / width);
    pen.setDashPattern(pattern);
    pen.setDashOffset(style.DashOffset / width);
  }
  return pen;
}

}  // namespace

void drawSvgTree(QPainter& painter, const TSvgTree& tree, const QRectF& viewBox, const QTransform& userToPicture) {
  // Run() starts at node 0, so an empty tree must return before it.
  if (tree.Nodes.empty())
    return;
  TDrawer(painter, tree, viewBox, userToPicture).Run();
}
