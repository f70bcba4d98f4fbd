#include "vector/SvgLoad.h"

#include <QPainter>
#include <QSvgRenderer>

TSvgDocument loadSvg(const QByteArray& bytes) {
  TSvgDocument document{scanSvg(bytes), nullptr};
  if (!document.Scan.Problem.isEmpty())
    return document;
  auto renderer = std::make_shared<QSvgRenderer>();
  if (!renderer->load(bytes) || !renderer->isValid()) {
    document.Scan = TSvgScan{QStringLiteral("The SVG picture cannot be read."), {}, {}, {}};
    return document;
  }
  // Qt Svg draws the view box onto the same rectangle, which changes nothing: the placement is
  // the size rule's, preserveAspectRatio included, through the painter's transform.
  renderer->setViewBox(document.Scan.ViewBox);
  document.Renderer = std::move(renderer);
  return document;
}

void drawSvg(QPainter& painter, const TSvgDocument& document) {
  painter.save();
  painter.setTransform(document.Scan.ToPicture, true);
  document.Renderer->render(&painter, document.Scan.ViewBox);
  painter.restore();
}
