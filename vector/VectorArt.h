#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <vector>

// A picture made of filled shapes, the form an Android vector drawable holds: every shape is a
// closed or open outline (moves, lines and cubic curves only, in absolute coordinates of the
// art's viewport) filled with one paint. Strokes are made into fills before they get here, and
// every transform is already applied, so a shape is drawn as it stands. SVG pictures (recorded
// from our SVG drawing) and traced pictures both end as a TVectorArt; the drawable writer, the
// renderer and the previews read nothing else.

// One stop of a gradient: its place 0..1 along the gradient and its colour (with alpha).
struct TGradientStop {
  double Offset = 0;
  QColor Color;
};

// How a shape is filled. Solid: Color. Linear: from Start to End. Radial: centred at Start with
// Radius (no focal point: a drawable has none). Coordinates are the viewport's, like the outline's.
// Beyond its ends a gradient repeats its end colours (pad), the only spread both sides know.
// Between two stops colour and alpha are interpolated apart (not premultiplied), as SVG and
// Android do.
struct TVectorPaint {
  enum class TKind { Solid, Linear, Radial };
  TKind Kind = TKind::Solid;
  QColor Color = Qt::black;
  QPointF Start;
  QPointF End;
  double Radius = 0;
  std::vector<TGradientStop> Stops;
};

// One filled shape. Outline holds only MoveTo, LineTo and CurveTo elements; its fill rule is
// Qt::WindingFill (Android's "nonZero") or Qt::OddEvenFill ("evenOdd"). Opacity multiplies the
// paint's alpha (Android's fillAlpha).
struct TVectorShape {
  QPainterPath Outline;
  TVectorPaint Paint;
  double Opacity = 1;
};

// The art: a viewport of Width x Height units (the picture's pixels for an SVG or a trace) and the
// shapes in drawing order, the first at the bottom.
struct TVectorArt {
  double Width = 0;
  double Height = 0;
  std::vector<TVectorShape> Shapes;

  bool IsEmpty() const { return Shapes.empty(); }
};

class QBrush;
class QPainter;

// The brush that fills with this paint, the shape's opacity applied to every colour.
QBrush brushOf(const TVectorPaint& paint, double opacity = 1);

// Draws the art's shapes in order with the painter's current transform (viewport units), smooth.
void drawArt(QPainter& painter, const TVectorArt& art);
