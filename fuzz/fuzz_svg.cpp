// SVG pictures: any bytes go through the scan, and a file it accepts is recorded as shapes (our SVG
// drawing on our paint engine) and drawn as pixels at a small size. Each gives either a sentence
// saying why not, or art of the scan's size whose outlines hold moves, lines and cubic curves within
// the recording's range, or an image of the size asked for; nothing crashes or runs for long.
#include "vector/SvgRaster.h"
#include "vector/SvgRecord.h"
#include "vector/SvgScan.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

// The drawing makes text with fonts, which need the application of a GUI.
void startApplication() {
  static int argc = 1;
  static char name[] = "fuzz_svg";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication application(argc, argv);
}

bool plainAndInRange(const QPainterPath& path) {
  const int count = path.elementCount();
  for (int i = 0; i < count; ++i) {
    const QPainterPath::Element element = path.elementAt(i);
    if (!std::isfinite(element.x) || !std::isfinite(element.y) || std::abs(element.x) > MaxRecordedCoordinate ||
        std::abs(element.y) > MaxRecordedCoordinate || element.type == QPainterPath::CurveToDataElement)
      return false;
    if (element.isCurveTo()) {
      if (i + 2 >= count || path.elementAt(i + 1).type != QPainterPath::CurveToDataElement ||
          path.elementAt(i + 2).type != QPainterPath::CurveToDataElement)
        return false;
      i += 2;
    }
  }
  return true;
}

void checkArt(const QByteArray& bytes, QSize size) {
  const TSvgArt art = readSvgArt(bytes);
  if (!art.Problem.isEmpty()) {
    check(art.Problem.endsWith(u'.') && art.Art.IsEmpty(), "a refusal without its sentence, or with art");
    return;
  }
  check(art.Art.Width == size.width() && art.Art.Height == size.height(), "art of another size than the scan's");
  for (const TVectorShape& shape : art.Art.Shapes)
    check(plainAndInRange(shape.Outline), "an outline that is not plain or out of range");
}

void checkImage(const QByteArray& bytes, QSize size) {
  const QSize output(std::min(size.width(), 48), std::min(size.height(), 48));
  const TSvgImage image = renderSvgPart(bytes, QRectF(QPointF(0, 0), QSizeF(size)), output);
  check(image.Problem.isEmpty() ? image.Image.size() == output : image.Image.isNull(), "an image of another size");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  startApplication();
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const TSvgScan scan = scanSvg(bytes);
  if (!scan.Problem.isEmpty()) {
    check(scan.Problem.endsWith(u'.') && scan.Size.isEmpty(), "a refusal without its sentence, or with a size");
    return 0;
  }
  check(scan.Size.width() >= 1 && scan.Size.height() >= 1 && scan.Size.width() <= MaxSvgSide &&
            scan.Size.height() <= MaxSvgSide,
        "a size outside 1 to MaxSvgSide");
  checkArt(bytes, scan.Size);
  checkImage(bytes, scan.Size);
  return 0;
}
