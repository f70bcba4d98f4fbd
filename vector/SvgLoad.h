#pragma once

#include "vector/SvgScan.h"
#include "vector/SvgTree.h"

#include <QByteArray>

#include <memory>

class QPainter;

// An SVG file read for drawing, once the scan has accepted its bytes (a file the scan refuses is
// never read further). Scan.Problem also holds the reading's own refusal; Tree is null then.
struct TSvgDocument {
  TSvgScan Scan;
  std::shared_ptr<const TSvgTree> Tree;
};

TSvgDocument loadSvg(const QByteArray& bytes);

// Draws the picture (SvgDraw) with the painter's transform taken as the one of the picture's
// pixels: the view box lands on (0, 0, Scan.Size) as the size rule places it.
void drawSvg(QPainter& painter, const TSvgDocument& document);
