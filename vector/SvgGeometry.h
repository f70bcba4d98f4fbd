#pragma once

#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringView>
#include <QTransform>

// The longest side of an SVG picture in pixels, the side limit of decoded pictures (imaging/).
constexpr int MaxSvgSide = 8192;

// The picture's size and where its user units land on it.
struct TSvgGeometry {
  QString Problem;        // empty: the size is known
  QSize Size;             // the picture's size in pixels
  QRectF ViewBox;         // the user area the picture shows (the view box, or the sized area)
  QTransform ToPicture;   // user units of the root element to the picture's pixels
};

// The size rule, from the root element's width, height, viewBox and preserveAspectRatio:
// - width and height count in px when they have no unit or "px", and at 96 px per inch in in, cm,
//   mm, pt, pc and Q; percentages, em and ex (relative to what a file alone does not have) and
//   missing values are unknown; a value that is no length, or is negative, is refused, and so is
//   a width or height of 0 or a view box with no area or that is not four numbers;
// - both known: the picture is width x height;
// - one known and a view box: that side, the other from the view box's ratio;
// - a view box alone: its size;
// - one known alone: a square of that side (no ratio is known);
// - nothing: 1024 x 1024.
// A picture over MaxSvgSide on a side is reduced to fit MaxSvgSide x MaxSvgSide with its ratio
// kept, as decoded pictures are. The view box is placed on that exact size as preserveAspectRatio
// says (align and meet/slice; "none" stretches it; a value that cannot be read is the default
// "xMidYMid meet"); without a view box the sized area (0, 0, width, height in px) fills it. Then
// each side is rounded to the nearest whole pixel (halves up), at least 1, and the exact size is
// stretched onto the rounded one, so a view box that gave the picture its ratio still fills it.
TSvgGeometry svgGeometry(QStringView width, QStringView height, QStringView viewBox,
                         QStringView preserveAspectRatio);

