#pragma once

// What the SVG tests share: librsvg's rendering of a file (rsvg-convert, Debian's librsvg2-bin, a
// renderer that is not ours), the rendering of recorded art, and how two renderings differ.

#include "vector/VectorArt.h"

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

// Readable failure output for the types these tests compare.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QSize& size, std::ostream* os) { *os << size.width() << " x " << size.height(); }

// An SVG file of this body, its root element with the SVG and XLink namespaces and these attributes.
inline QByteArray svgOf(const char* body, const char* root = R"~(width="120" height="120")~") {
  return QByteArray(R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )~") +
         root + ">" + body + "</svg>";
}

// rsvg-convert's rendering of an SVG file at this size; a null image, with the test failed, when it
// cannot be had (rsvg-convert missing is a failure: scripts/install-deps.sh installs it).
inline QImage rsvgRendering(const QByteArray& svg, QSize size) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
  if (program.isEmpty()) {
    ADD_FAILURE() << "rsvg-convert is missing: install librsvg2-bin (scripts/install-deps.sh)";
    return {};
  }
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("in.svg")));
  if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size()) {
    ADD_FAILURE() << "cannot write the SVG for rsvg-convert";
    return {};
  }
  file.close();
  const QString png = dir.filePath(QStringLiteral("out.png"));
  QProcess rsvg;
  rsvg.start(program, {QStringLiteral("-w"), QString::number(size.width()), QStringLiteral("-h"),
                       QString::number(size.height()), file.fileName(), QStringLiteral("-o"), png});
  if (!rsvg.waitForFinished(60000) || rsvg.exitCode() != 0) {
    ADD_FAILURE() << "rsvg-convert failed: " << rsvg.readAllStandardError().toStdString();
    return {};
  }
  return QImage(png).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The art drawn with drawArt on a transparent image of this size (the art's viewport stretched
// onto it).
inline QImage artImage(const TVectorArt& art, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  if (art.Width > 0 && art.Height > 0)
    painter.scale(size.width() / art.Width, size.height() / art.Height);
  drawArt(painter, art);
  return image;
}

// The mean absolute difference per channel (0 to 255) of two images of one size, over the four
// premultiplied channels of every pixel; 255 when the sizes differ.
inline double meanDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull())
    return 255;
  const QImage first = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage second = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  double sum = 0;
  for (int y = 0; y < first.height(); ++y) {
    const auto* p = reinterpret_cast<const uchar*>(first.constScanLine(y));
    const auto* q = reinterpret_cast<const uchar*>(second.constScanLine(y));
    for (int x = 0; x < first.width() * 4; ++x)
      sum += std::abs(int(p[x]) - int(q[x]));
  }
  return sum / (double(first.width()) * first.height() * 4);
}

// Whether an outline holds moves, lines and cubic curves only: every CurveTo followed by exactly
// two CurveToData points, no data point anywhere else, no move that begins nothing.
inline bool outlineIsPlain(const QPainterPath& path) {
  const int count = path.elementCount();
  for (int i = 0; i < count; ++i) {
    const QPainterPath::ElementType type = path.elementAt(i).type;
    if (type == QPainterPath::CurveToDataElement)
      return false;
    if (type == QPainterPath::MoveToElement && (i + 1 == count || path.elementAt(i + 1).isMoveTo()))
      return false;
    if (type == QPainterPath::CurveToElement) {
      if (i + 2 >= count || path.elementAt(i + 1).type != QPainterPath::CurveToDataElement ||
          path.elementAt(i + 2).type != QPainterPath::CurveToDataElement)
        return false;
      i += 2;
    }
  }
  return true;
}
