#pragma once

#include "vector/VectorArt.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

// An SVG picture as filled shapes, or why it cannot be one (Art empty then).
struct TSvgArt {
  TVectorArt Art;
  QString Problem;
};

// The largest coordinate a shape may reach, in pixels either side of the picture, and the most
// path elements all the outlines may hold together.
constexpr double MaxRecordedCoordinate = 1e6;
constexpr qint64 MaxRecordedElements = 4000000;

// Reads an SVG file as shapes: the scan first (SvgScan: the file is refused before it is drawn),
// then our SVG drawing (SvgLoad, SvgDraw) draws the picture on a paint engine of ours that
// records every draw call. The art is Width x Height = the picture's size by the size rule, every
// shape in its pixels (the view box placed as the SVG says). The messages are sentences about
// "the picture"; the caller names the file.
TSvgArt readSvgArt(const QByteArray& bytes);

// Records what a painting function draws on a device of this size, as readSvgArt records the SVG drawing:
// - a path, a rectangle, an ellipse or a polygon fills with the brush (a path with its fill rule,
//   a polygon with the one it is drawn with, the others non-zero) and is stroked with the pen;
//   lines and polylines are stroked only; points are dots of the pen's width (round caps: circles,
//   the others squares); text is the outlines of its glyphs, filled (Qt's own conversion; the
//   glyphs of a colour font are images);
// - a stroke is made into a fill with QPainterPathStroker: the pen's width, caps, joins, miter
//   limit, dashes and dash offset, in user units before the transform (so a transform shapes the
//   pen as SVG's does), or in pixels for a cosmetic pen (width 0 counts as 1 pixel);
// - every point goes through the painter's whole transform; the paint is SvgPaint's paintOf, the
//   painter's opacity the shape's Opacity;
// - images and pixmaps, a clip other than one that holds the whole device, a composition mode
//   other than source-over and a perspective transform refuse the drawing;
// - outlines hold MoveTo, LineTo and CurveTo elements (each CurveTo followed by its two
//   CurveToData points) only, with no move that begins nothing; shapes that miss the device or
//   paint nothing are left out; a coordinate beyond MaxRecordedCoordinate pixels from the device
//   or not finite, and outlines of more than MaxRecordedElements elements in all, refuse it.
// After a refusal the rest is not recorded. The tests draw with it what the SVG drawing does not.
TSvgArt recordPainting(QSize size, const std::function<void(QPainter&)>& paint);
