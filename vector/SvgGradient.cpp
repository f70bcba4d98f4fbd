/*
 * Turns a gradient element into a Qt brush. TGradientReader first follows the element's href
 * chain. It then reads each attribute from the first gradient in the chain that has it and takes
 * all stops from the first gradient that has any. Finally it builds a linear or radial QGradient
 * in box or user units. svgGradientBrush checks the node before it builds a reader.
 */
#include "vector/SvgGradient.h"

#include "vector/SvgStyle.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <vector>

namespace {

// The most gradients an href chain is followed through (the scan refuses a chain that loops).
constexpr int MaxGradientChain = 64;

bool isGradient(const TSvgNode& node) { return node.Name == u"linearGradient" || node.Name == u"radialGradient"; }

class TGradientReader {
public:
  TGradientReader(const TSvgTree& tree, int node, const TSvgLengthContext& viewport);
  QBrush Brush(double opacity) const;

private:
  QString value(const QString& name, bool ownKindOnly) const;
  double coordinate(const QString& name, const char* fallback, TSvgAxis axis) const;
  QGradientStops stops(double opacity) const;
  QColor stopColour(const TSvgNode& stop, double opacity) const;

  const TSvgTree& FTree;
  std::vector<int> FChain;
  TSvgLengthContext FViewport;
  bool FBoxUnits = true;
};

TGradientReader::TGradientReader(const TSvgTree& tree, int node, const TSvgLengthContext& viewport)
    : FTree(tree), FViewport(viewport) {
  // The chain starts at the node itself. It ends at the first href that is missing, not local,
  // unknown, not a gradient or already in the chain, or after 64 entries.
  for (int at = node; at >= 0 && FChain.size() < size_t(MaxGradientChain);) {
    if (!isGradient(tree.Nodes[at]) || std::find(FChain.begin(), FChain.end(), at) != FChain.end())
      break;
    FChain.push_back(at);
    const QString href = tree.Value(at, QStringLiteral("href")).trimmed();
    at = href.startsWith(u'#') ? tree.Ids.value(href.mid(1), -1) : -1;
  }
  // This is read across gradients of either kind; any value other than userSpaceOnUse, including
  // none, means box units.
  FBoxUnits = value(QStringLiteral("gradientUnits"), false).trimmed() != u"userSpaceOnUse";
}

QString TGradientReader::value(const QString& name, bool ownKindOnly) const {
  for (int at : FChain) {
    const TSvgNode& node = FTree.Nodes[at];
    // ownKindOnly skips gradients of a different kind from the first, so a radial gradient takes
    // no cx from a linear gradient it references.
    if (ownKindOnly && node.Name != FTree.Nodes[FChain.front()].Name)
      continue;
    const auto found = node.Properties.constFind(name);
    if (found != node.Properties.constEnd())
      return *found;
  }
  return {};
}

double TGradientReader::coordinate(const QString& name, const char* fallback, TSvgAxis axis) const {
  const QString text = value(name, true);
  const QString used = text.isEmpty() ? QString::fromLatin1(fallback) : text;
  // In box units the context is a 1 x 1 viewport and every coordinate uses the X axis, so
  // percentages land in the unit square that ObjectMode maps onto the shape.
  const TSvgLengthContext context = FBoxUnits ? TSvgLengthContext{1, 1, FViewport.FontSize} : FViewport;
  const std::optional<double> length = svgLength(used, FBoxUnits ? TSvgAxis::X : axis, context);
  if (length)
    return *length;
  // A value that cannot be read falls back to the default, and failing that to 0.
  return svgLength(QString::fromLatin1(fallback), FBoxUnits ? TSvgAxis::X : axis, context).value_or(0);
}

QColor TGradientReader::stopColour(const TSvgNode& stop, double opacity) const {
  const QString text = stop.Properties.value(QStringLiteral("stop-color")).trimmed();
  std::optional<QColor> colour = text.compare(u"currentColor", Qt::CaseInsensitive) == 0
                                     ? svgColour(stop.Properties.value(QStringLiteral("color")))
                                     : svgColour(text);
  // A colour that cannot be read paints black. Alpha = the colour's alpha × stop-opacity × the
  // fill or stroke opacity.
  QColor result = colour.value_or(QColor(Qt::black));
  const double own = svgOpacity(stop.Properties.value(QStringLiteral("stop-opacity"))).value_or(1);
  result.setAlphaF(float(result.alphaF() * own * opacity));
  return result;
}

QGradientStops TGradientReader::stops(double opacity) const {
  QGradientStops stops;
  for (int at : FChain) {
    for (int child : FTree.Nodes[at].Children) {
      const TSvgNode& stop = FTree.Nodes[child];
      if (stop.Name != u"stop")
        continue;
      // The offset is read the way an opacity is; a missing or unreadable offset is 0.
      double offset = svgOpacity(stop.Properties.value(QStringLiteral("offset"))).value_or(0);
      // Stops at one offset are set apart a little, so that Qt keeps their order: SVG changes
      // colour there.
      if (!stops.isEmpty() && offset <= stops.back().first) {
        // For example, offsets 0.5 and 0.5 become 0.5 and 0.500001, while a second stop at 1 moves
        // the earlier one to 0.999999 instead. An offset below the one before is raised past it in
        // the same way.
        if (stops.back().first + 1e-6 <= 1)
          offset = stops.back().first + 1e-6;
        else
          stops.back().first = 1 - 1e-6;
      }
      stops.append({offset, stopColour(stop, opacity)});
    }
    // Stops come from one gradient only: the first in the chain that has any.
    if (!stops.isEmpty())
      break;
  }
  return stops;
}

QBrush TGradientReader::Brush(double opacity) const {
  const QGradientStops list = stops(opacity);
  if (list.isEmpty())
    return Qt::NoBrush;
  // A single stop paints a flat colour.
  if (list.size() == 1)
    return list.front().second;
  QGradient gradient;
  if (FTree.Nodes[FChain.front()].Name == u"linearGradient") {
    gradient = QLinearGradient(coordinate(QStringLiteral("x1"), "0%", TSvgAxis::X),
                               coordinate(QStringLiteral("y1"), "0%", TSvgAxis::Y),
                               coordinate(QStringLiteral("x2"), "100%", TSvgAxis::X),
                               coordinate(QStringLiteral("y2"), "0%", TSvgAxis::Y));
  } else {
    const QPointF centre(coordinate(QStringLiteral("cx"), "50%", TSvgAxis::X),
                         coordinate(QStringLiteral("cy"), "50%", TSvgAxis::Y));
    gradient = QRadialGradient(centre, std::max(0.0, coordinate(QStringLiteral("r"), "50%", TSvgAxis::Diagonal)));
  }
  gradient.setStops(list);
  gradient.setInterpolationMode(QGradient::ComponentInterpolation);
  // ObjectMode maps the unit square onto the box of the path being painted; LogicalMode uses user
  // units as they stand.
  gradient.setCoordinateMode(FBoxUnits ? QGradient::ObjectMode : QGradient::LogicalMode);
  const QString spread = value(QStringLiteral("spreadMethod"), false).trimmed();
  gradient.setSpread(spread == u"reflect"  ? QGradient::ReflectSpread
                     : spread == u"repeat" ? QGradient::RepeatSpread
                                           : QGradient::PadSpread);
  QBrush brush(gradient);
  // This is read across the whole chain; a transform that cannot be read gives the identity.
  brush.setTransform(svgTransform(value(QStringLiteral("gradientTransform"), false)).value_or(QTransform()));
  return brush;
}

}  // namespace

std::optional<QBrush> svgGradientBrush(const TSvgTree& tree, int node, double opacity,
                                       const TSvgLengthContext& viewport) {
  // A bad index or a node that is not a gradient gives nullopt, so brush() falls back to none or a
  // colour.
  if (node < 0 || node >= int(tree.Nodes.size()) || !isGradient(tree.Nodes[node]))
    return std::nullopt;
  return TGradientReader(tree, node, viewport).Brush(opacity);
}
