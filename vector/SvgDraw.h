#pragma once

#include "vector/SvgTree.h"

#include <QRectF>
#include <QTransform>

class QPainter;

// Draws an SVG picture's elements (SvgTree) onto a painter whose transform takes the root's user
// units to the device; the view box is the viewport that lengths in percent count against.
//
// Drawn: <g>, <a>, <switch> (its first child that can be drawn, even when not displayed: no
// condition is tested), <use> (x, y and its own transform and style, an element or a <symbol> by
// "#id", the symbol's view box placed on the use's width and height, 100% by default), <path>,
// <rect> (rx, ry), <circle>, <ellipse>, <line>, <polyline>, <polygon> and <text> with <tspan>
// (SvgText). The fill, then the stroke, of each
// shape as TSvgStyle gives them (gradients by SvgGradient); opacity is applied to each shape on
// its own, a group's opacity to each of its shapes (so the shapes of a half-transparent group show
// through each other, and a stroke through its fill). A stroke with vector-effect
// "non-scaling-stroke" has its width in the pixels of `userToPicture`'s picture, whatever scale
// the painter adds. Elements that are not drawn where they stand (<defs>, <symbol>, gradients,
// <style>...) and unknown ones are passed over with their children. At most MaxSvgDrawnElements
// elements are drawn, <use> copies included, no deeper than twice MaxSvgDepth.
void drawSvgTree(QPainter& painter, const TSvgTree& tree, const QRectF& viewBox, const QTransform& userToPicture);
