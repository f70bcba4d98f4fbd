#pragma once

#include "vector/SvgTree.h"
#include "vector/SvgValues.h"

#include <QBrush>

#include <optional>

// The brush of a <linearGradient> or <radialGradient>: its attributes and stops taken from itself
// or, where it has none of its own, from the gradients its href names in turn (x1... and cx... only
// from gradients of its own kind); stops with stop-color (currentColor: the stop's color) and
// stop-opacity, offsets clamped to 0 to 1 and never below the one before; colour and alpha
// interpolated apart, as SVG does. In box units (objectBoundingBox, the default) the gradient is
// in the unit square of the shape's box (QGradient::ObjectMode, the gradientTransform inside it);
// in userSpaceOnUse in user units, percentages of the viewport. `opacity` (fill-opacity or
// stroke-opacity) multiplies every stop's. A gradient without stops paints nothing (NoBrush); one
// stop paints its colour. nullopt when the node is no gradient.
std::optional<QBrush> svgGradientBrush(const TSvgTree& tree, int node, double opacity,
                                       const TSvgLengthContext& viewport);
