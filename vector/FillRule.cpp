#include "vector/FillRule.h"

#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Curves are flattened for the tests below (and for a rebuilt region) on this finer grid, so the
// lines stay within 1/32 unit of the curves.
const double FlattenScale = 16;
// Past this many pairs of edges compared, or this many meetings of edges, an outline is too
// intricate: rebuilding its region would take long (its time grows with the crossings).
const qint64 EdgePairBudget = 20'000'000;
const qint64 MeetingLimit = 20'000;

std::vector<QPainterPath> subpathsOf(const QPainterPath& path) {
  std::vector<QPainterPath> subpaths;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo() || subpaths.empty()) {
      subpaths.emplace_back();
      subpaths.back().moveTo(e);
      if (e.isMoveTo())
        continue;
    }
    if (e.isCurveTo() && i + 2 < path.elementCount()) {
      subpaths.back().cubicTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
      i += 2;
    } else {
      subpaths.back().lineTo(e);
    }
  }
  std::erase_if(subpaths, [](const QPainterPath& p) { return p.elementCount() < 2; });
  return subpaths;
}

// The subpath flattened on the fine grid, as a closed ring of points (the last is not repeated).
QPolygonF ringOf(const QPainterPath& subpath) {
  const QList<QPolygonF> polygons = QTransform::fromScale(FlattenScale, FlattenScale).map(subpath).toSubpathPolygons();
  QPolygonF ring = polygons.isEmpty() ? QPolygonF() : polygons.first();
  if (ring.size() > 1 && ring.first() == ring.last())
    ring.removeLast();
  return ring;
}

double signedArea(const QPolygonF& ring) {
  double twice = 0;
  for (qsizetype i = 0; i < ring.size(); ++i) {
    const QPointF& a = ring[i];
    const QPointF& b = ring[(i + 1) % ring.size()];
    twice += a.x() * b.y() - b.x() * a.y();
  }
  return twice / 2;
}

struct TEdge {
  QPointF A, B;
  int Ring = 0;
  qsizetype Index = 0;
  qsizetype RingSize = 0;
  double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
};

double crossOf(const QPointF& o, const QPointF& a, const QPointF& b) {
  return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

bool withinBox(const QPointF& p, const QPointF& a, const QPointF& b) {
  return std::min(a.x(), b.x()) <= p.x() && p.x() <= std::max(a.x(), b.x()) &&
         std::min(a.y(), b.y()) <= p.y() && p.y() <= std::max(a.y(), b.y());
}

// True when two segments cross or touch (an end on the other segment counts).
bool segmentsMeet(const TEdge& e, const TEdge& f) {
  const double d1 = crossOf(e.A, e.B, f.A), d2 = crossOf(e.A, e.B, f.B);
  const double d3 = crossOf(f.A, f.B, e.A), d4 = crossOf(f.A, f.B, e.B);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
    return true;
  return (d1 == 0 && withinBox(f.A, e.A, e.B)) || (d2 == 0 && withinBox(f.B, e.A, e.B)) ||
         (d3 == 0 && withinBox(e.A, f.A, f.B)) || (d4 == 0 && withinBox(e.B, f.A, f.B));
}

bool neighbours(const TEdge& e, const TEdge& f) {
  if (e.Ring != f.Ring)
    return false;
  const qsizetype gap = std::abs(e.Index - f.Index);
  return gap == 1 || gap == e.RingSize - 1;
}

std::vector<TEdge> edgesOf(const std::vector<QPolygonF>& rings) {
  std::vector<TEdge> edges;
  for (int r = 0; r < int(rings.size()); ++r)
    for (qsizetype i = 0; i < rings[r].size(); ++i) {
      const QPointF a = rings[r][i], b = rings[r][(i + 1) % rings[r].size()];
      if (a != b)
        edges.push_back({a, b, r, i, rings[r].size(), std::min(a.x(), b.x()), std::max(a.x(), b.x()),
                         std::min(a.y(), b.y()), std::max(a.y(), b.y())});
    }
  std::sort(edges.begin(), edges.end(), [](const TEdge& a, const TEdge& b) { return a.MinX < b.MinX; });
  return edges;
}

// How many pairs of edges that are not neighbours cross or touch, up to `limit` (and `limit` when
// the comparisons pass their budget): a sweep along x compares only edges whose boxes overlap.
qint64 meetingsOf(const std::vector<QPolygonF>& rings, qint64 limit) {
  const std::vector<TEdge> edges = edgesOf(rings);
  std::vector<const TEdge*> active;
  qint64 compared = 0, meetings = 0;
  for (const TEdge& e : edges) {
    std::erase_if(active, [&](const TEdge* a) { return a->MaxX < e.MinX; });
    for (const TEdge* a : active) {
      if (++compared > EdgePairBudget)
        return limit;
      if (a->MaxY >= e.MinY && e.MaxY >= a->MinY && !neighbours(*a, e) && segmentsMeet(*a, e) && ++meetings >= limit)
        return limit;
    }
    active.push_back(&e);
  }
  return meetings;
}

// How many other rings hold ring i: a vote of three of its edges' midpoints, so that a point
// lying on another ring's edge does not decide alone.
int depthOf(const std::vector<QPolygonF>& rings, const std::vector<QRectF>& boxes, size_t i) {
  const QPolygonF& ring = rings[i];
  int depth = 0;
  for (size_t j = 0; j < rings.size(); ++j) {
    if (j == i || !boxes[j].contains(boxes[i]))
      continue;
    int votes = 0;
    for (int k = 0; k < 3; ++k) {
      const qsizetype at = k * ring.size() / 3;
      const QPointF middle = (ring[at] + ring[(at + 1) % ring.size()]) / 2;
      votes += rings[j].containsPoint(middle, Qt::OddEvenFill) ? 1 : 0;
    }
    depth += votes >= 2 ? 1 : 0;
  }
  return depth;
}

// The subpaths turned by their depth (even: positive area, odd: negative), those without area left out.
QPainterPath orientedByDepth(const std::vector<QPainterPath>& subpaths, const std::vector<QPolygonF>& rings) {
  std::vector<QRectF> boxes;
  for (const QPolygonF& ring : rings)
    boxes.push_back(ring.boundingRect());
  QPainterPath result;
  result.setFillRule(Qt::WindingFill);
  for (size_t i = 0; i < subpaths.size(); ++i) {
    const double area = signedArea(rings[i]);
    if (rings[i].size() < 3 || area == 0)
      continue;
    const bool wantPositive = depthOf(rings, boxes, i) % 2 == 0;
    result.addPath((area > 0) == wantPositive ? subpaths[i] : subpaths[i].toReversed());
  }
  return result;
}

std::vector<QPolygonF> ringsOf(const std::vector<QPainterPath>& subpaths) {
  std::vector<QPolygonF> rings;
  for (const QPainterPath& subpath : subpaths)
    rings.push_back(ringOf(subpath));
  return rings;
}

// The even-odd region rebuilt without crossing edges, flattened on the fine grid.
QPainterPath rebuiltRegion(const QPainterPath& path) {
  const QPainterPath simple = QTransform::fromScale(FlattenScale, FlattenScale).map(path).simplified();
  return QTransform::fromScale(1 / FlattenScale, 1 / FlattenScale).map(simple);
}

}  // namespace

std::optional<QPainterPath> nonZeroEquivalent(const QPainterPath& path) {
  if (path.fillRule() == Qt::WindingFill)
    return path;
  std::vector<QPainterPath> subpaths = subpathsOf(path);
  std::vector<QPolygonF> rings = ringsOf(subpaths);
  const qint64 meetings = meetingsOf(rings, MeetingLimit);
  if (meetings >= MeetingLimit)
    return std::nullopt;
  if (meetings > 0) {
    QPainterPath evenOdd = path;
    evenOdd.setFillRule(Qt::OddEvenFill);
    subpaths = subpathsOf(rebuiltRegion(evenOdd));
    rings = ringsOf(subpaths);
  }
  return orientedByDepth(subpaths, rings);
}
