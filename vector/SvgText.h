#pragma once

#include "vector/SvgStyle.h"
#include "vector/SvgTree.h"

#include <QPainterPath>

#include <vector>

// A <text> element as glyph outlines: its text and that of its <tspan> elements, each run with its
// own style. White space is as SVG's default says (line breaks dropped, tabs as spaces, spaces
// collapsed, none at the start or end). x and y (the first value of a list) and dx, dy place a run;
// an x or y begins a new chunk, which text-anchor (of the chunk's first run) moves by its advance.
// The glyphs are Qt's outlines of the font (family list, size, weight, style) drawn unhinted.
struct TSvgTextPiece {
  QPainterPath Glyphs;  // in the text element's user units
  TSvgStyle Style;
};

std::vector<TSvgTextPiece> svgTextPieces(const TSvgTree& tree, int text, const TSvgStyle& style,
                                         const TSvgLengthContext& viewport);
