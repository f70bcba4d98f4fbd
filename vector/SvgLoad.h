#pragma once

#include "vector/SvgScan.h"

#include <QByteArray>

#include <memory>

class QPainter;
class QSvgRenderer;

// An SVG file as Qt Svg reads it, once the scan has accepted its bytes (Qt Svg never sees a file
// the scan refuses). Scan.Problem also holds Qt Svg's own refusal; Renderer is null then.
struct TSvgDocument {
  TSvgScan Scan;
  std::shared_ptr<QSvgRenderer> Renderer;
};

TSvgDocument loadSvg(const QByteArray& bytes);

// Draws the picture with the painter's transform taken as the one of the picture's pixels: the
// view box lands on (0, 0, Scan.Size) as the size rule places it.
void drawSvg(QPainter& painter, const TSvgDocument& document);
