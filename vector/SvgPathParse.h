#pragma once

#include <QPainterPath>
#include <QStringView>

// SVG path data (the d attribute) as an outline: M L H V C S Q T A Z in absolute and relative
// forms, a command's letter left out where it repeats (after M, L), arcs made into cubic curves
// of at most a quarter turn each (radii 0 draw a line, radii too small are scaled up as SVG says;
// flags need no separator: "a1 1 0 00 1 1"), quadratic curves made into cubic ones. As SVG says,
// the path is drawn up to the first error in its data; a path that does not begin with a move
// draws nothing.
QPainterPath svgPath(QStringView data);

// The points of a polyline or polygon (an odd last number is left out), closed for a polygon.
QPainterPath svgPolyline(QStringView points, bool closed);

// An elliptical arc from `from` to `to` as SVG's endpoint form gives it, added to the path as
// cubic curves (a line when a radius is 0; nothing when the ends are one point).
void addSvgArc(QPainterPath& path, QPointF from, double rx, double ry, double angle, bool large, bool sweep,
               QPointF to);
