/*
 * Reduces a picture that arrives row by row: the constructor precomputes the horizontal and
 * vertical taps and marks the source rows any output row samples, then each addRow call makes the
 * horizontal pass of a needed row and writes every output row whose two source rows have arrived.
 * The result carries the source size as image text, which sourceSizeOf reads back.
 */
#include "imaging/PictureReduce.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {
// The text key under which a reduced picture keeps its source's size ("12000x9000").
const QString kSourceSizeKey = QStringLiteral("Vellumark.SourceSize");
}  // namespace

QSize sourceSizeOf(const QImage& picture) {
  // A missing or malformed text, meaning not two integers or an invalid size, falls back to the
  // picture's own size.
  const QStringList sides = picture.text(kSourceSizeKey).split(u'x');
  if (sides.size() == 2) {
    bool okWidth = false, okHeight = false;
    const QSize size(sides[0].toInt(&okWidth), sides[1].toInt(&okHeight));
    if (okWidth && okHeight && size.isValid())
      return size;
  }
  return picture.size();
}

QSize fittedSize(QSize size, int side) {
  // The longer side becomes side: 12000 x 9000 into 400 gives s = 1/30, so 400 x 300.
  const double s = double(side) / std::max(size.width(), size.height());
  return QSize(std::max(1, int(std::lround(size.width() * s))), std::max(1, int(std::lround(size.height() * s))));
}

QImage decodedPicture(bool ok, const QString& failure, QString* reason, const TRowReducer* reducer,
                      const QImage& image) {
  if (!ok) {
    if (reason)
      *reason = failure;
    return {};
  }
  if (reducer)
    return reducer->done() ? reducer->result() : QImage();
  return image;
}

TRowReducer::TRowReducer(QSize source, QSize target)
    : FSourceHeight(source.height()),
      FXTaps(BilinearRows::taps(0, source.width(), target.width(), source.width())),
      FYTaps(BilinearRows::taps(0, source.height(), target.height(), source.height())),
      FNeeded(size_t(source.height()), false),
      FPrev(size_t(target.width()) * 2),
      FCur(size_t(target.width()) * 2),
      FTarget(target, QImage::Format_ARGB32_Premultiplied) {
  for (const Tap& t : FYTaps) {
    FNeeded[size_t(t.i0)] = true;
    FNeeded[size_t(t.i1)] = true;
  }
  FTarget.setText(kSourceSizeKey, QStringLiteral("%1x%2").arg(source.width()).arg(source.height()));
}

void TRowReducer::addRow(const uint32_t* row) {
  // Rows past the source height, or any row once allocation failed, are ignored.
  if (FTarget.isNull() || FRow + 1 >= FSourceHeight)
    return;
  ++FRow;
  // After the swap FPrev holds the previous row's pass; a skipped row leaves stale data in FCur,
  // which no tap reads.
  std::swap(FPrev, FCur);
  if (row && FNeeded[size_t(FRow)])
    BilinearRows::horizontal(row, FXTaps, FCur.data());
  // Every output row whose lower source row has now arrived; its upper one is this row or the
  // one before.
  while (FNextOut < FTarget.height() && FYTaps[size_t(FNextOut)].i1 <= FRow) {
    const Tap& t = FYTaps[size_t(FNextOut)];
    const uint64_t* a = t.i0 == FRow ? FCur.data() : FPrev.data();
    const uint64_t* b = t.i1 == FRow ? FCur.data() : FPrev.data();
    BilinearRows::vertical(a, b, t.w, FXTaps.size(), reinterpret_cast<uint32_t*>(FTarget.scanLine(FNextOut)));
    ++FNextOut;
  }
}
