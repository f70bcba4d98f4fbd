#pragma once

#include "vector/VectorArt.h"

#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

class QBrush;

// A painter's brush as a shape's paint in picture pixels (the recording of SvgRecord):
// - a solid colour keeps its alpha;
// - a gradient's points are brought from its coordinate mode to the picture: logical (through the
//   brush transform, then the painter's), object mode (the brush transform in the box's unit
//   square, then the box), object bounding mode and stretch-to-device mode (the box or the device,
//   then the brush transform), as Qt's own painting does; the box is the geometry's exact bounds
//   in user units, SVG's bounding box;
// - a linear gradient follows every affine transform exactly: its start is the transformed start
//   and its end is placed so that its lines of one colour are the transformed ones;
// - a radial gradient stays a circle only under rotation, reflection and uniform scale: one that
//   the transform stretches into an ellipse whose axes differ by more than RadialStretchTolerance
//   is refused; within it the circle of the same area is used;
// - a linear gradient whose ends meet, or a radial one of radius 0, is its last stop's colour;
//   a gradient in box units on a box without width or height, or under a transform that flattens
//   it, paints nothing (as SVG draws nothing there), and so does a paint with nothing opaque;
// - a focal point other than the centre, a focal radius, a spread other than pad, a conical
//   gradient, a texture and a hatch are refused.
constexpr double RadialStretchTolerance = 0.01;

struct TPaintOf {
  bool Paints = false;    // false: nothing is drawn (Problem says whether that is a refusal)
  TVectorPaint Paint;
  QString Problem;
};

TPaintOf paintOf(const QBrush& brush, const QTransform& userToPicture, const QRectF& box, QSize device);

// "The picture uses <what>, which an Android vector drawable cannot hold."
QString cannotHoldMessage(const QString& what);
