#pragma once

#include "vector/SvgValues.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A fill or stroke: none, a colour, the current colour, or a gradient by id with what stands in
// for it when the id names no gradient (none unless the value gives a fallback).
struct TSvgPaintSpec {
  bool None = false;
  bool Current = false;
  QColor Colour = Qt::black;
  QString Id;
};

// The properties an element is drawn with. Inherited from the parent unless the element sets
// them: fill, stroke and their opacities, the fill rule, the stroke's width, caps, joins, miter
// limit and dashes, color, the font and text-anchor, visibility. Not inherited: Opacity is the
// product of the element's opacity and its ancestors' (a group's opacity is applied to each of its
// shapes on its own), NonScaling (vector-effect) is the element's own.
struct TSvgStyle {
  TSvgPaintSpec Fill;
  TSvgPaintSpec Stroke{true};
  double FillOpacity = 1;
  double StrokeOpacity = 1;
  Qt::FillRule FillRule = Qt::WindingFill;
  double StrokeWidth = 1;
  Qt::PenCapStyle Cap = Qt::FlatCap;
  Qt::PenJoinStyle Join = Qt::SvgMiterJoin;
  double MiterLimit = 4;
  QList<double> Dashes;  // empty: solid
  double DashOffset = 0;
  QColor Colour = Qt::black;
  QStringList Families;
  double FontSize = 16;
  int Weight = 400;
  bool Italic = false;
  int Anchor = 0;  // 0 start, 1 middle, 2 end
  bool Visible = true;
  double Opacity = 1;
  bool NonScaling = false;
};

// The style of an element with these properties inside a parent of that style; lengths in
// percent count against the viewport in `context` (its font size is not used). A value that
// cannot be read is left out, as SVG says, and the parent's stands.
TSvgStyle svgChildStyle(const TSvgStyle& parent, const QHash<QString, QString>& properties,
                        const TSvgLengthContext& context);

// Whether the element is displayed at all (display="none" draws neither it nor its children).
bool svgDisplayed(const QHash<QString, QString>& properties);

// The colour of a paint, with its opacity, for a paint that is no gradient.
QColor svgPaintColour(const TSvgPaintSpec& paint, const TSvgStyle& style, double opacity);

// An opacity: a number or a percentage, clamped to 0 to 1; nullopt when it is neither.
std::optional<double> svgOpacity(QStringView text);
