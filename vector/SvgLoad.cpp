/*
 * Loads an SVG in two steps, the byte scan and then the tree read, stopping at the first problem;
 * drawing combines the scan's transform with the painter's around the tree drawing and restores it
 * after.
 */
#include "vector/SvgLoad.h"

#include "vector/SvgDraw.h"

#include <QPainter>

TSvgDocument loadSvg(const QByteArray& bytes) {
  TSvgDocument document{scanSvg(bytes), nullptr};
  if (!document.Scan.Problem.isEmpty())
    return document;
  auto tree = std::make_shared<TSvgTree>(readSvgTree(bytes));
  if (!tree->Problem.isEmpty()) {
    document.Scan = TSvgScan{tree->Problem, {}, {}, {}};
    return document;
  }
  document.Tree = std::move(tree);
  return document;
}

void drawSvg(QPainter& painter, const TSvgDocument& document) {
  if (!document.Tree)
    return;
  painter.save();
  painter.setTransform(document.Scan.ToPicture, true);
  drawSvgTree(painter, *document.Tree, document.Scan.ViewBox, document.Scan.ToPicture);
  painter.restore();
}
