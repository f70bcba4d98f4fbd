#include "vector/MaskTrace.h"

#include <potracelib.h>

#include <memory>

namespace {

constexpr int WordBits = int(sizeof(potrace_word) * 8);

// Potrace's bitmap of the mask: one bit per pixel, the leftmost pixel in a word's highest bit; row
// y of the bitmap is row y of the mask, so potrace's coordinates have y running down like Qt's.
struct TPotraceBitmap {
  std::vector<potrace_word> Words;
  potrace_bitmap_t Bitmap{};

  explicit TPotraceBitmap(const TInkMask& mask) {
    Bitmap.w = mask.Width;
    Bitmap.h = mask.Height;
    Bitmap.dy = (mask.Width + WordBits - 1) / WordBits;
    Words.assign(size_t(Bitmap.dy) * size_t(mask.Height), 0);
    for (int y = 0; y < mask.Height; ++y) {
      potrace_word* row = Words.data() + size_t(y) * size_t(Bitmap.dy);
      for (int x = 0; x < mask.Width; ++x)
        if (mask.At(x, y))
          row[x / WordBits] |= potrace_word(1) << (WordBits - 1 - x % WordBits);
    }
    Bitmap.map = Words.data();
  }
};

struct TParamDeleter {
  void operator()(potrace_param_t* p) const { potrace_param_free(p); }
};
struct TStateDeleter {
  void operator()(potrace_state_t* s) const { potrace_state_free(s); }
};

QPointF pointOf(const potrace_dpoint_t& p, QSizeF scale) {
  return {p.x * scale.width(), p.y * scale.height()};
}

// One closed curve of potrace's: it starts where its last segment ends; a corner segment is two
// lines (to the vertex, then to the end), a curve segment one cubic Bézier.
void addCurve(QPainterPath& path, const potrace_curve_t& curve, QSizeF scale) {
  if (curve.n <= 0)
    return;
  path.moveTo(pointOf(curve.c[curve.n - 1][2], scale));
  for (int i = 0; i < curve.n; ++i) {
    const potrace_dpoint_t* c = curve.c[i];
    if (curve.tag[i] == POTRACE_CORNER) {
      path.lineTo(pointOf(c[1], scale));
      path.lineTo(pointOf(c[2], scale));
    } else {
      path.cubicTo(pointOf(c[0], scale), pointOf(c[1], scale), pointOf(c[2], scale));
    }
  }
}

// Potrace lists every hole right after the outline it sits in, so an outline starts a path and
// the holes that follow it join that path.
std::vector<QPainterPath> outlinesOf(const potrace_path_t* list, QSizeF scale) {
  std::vector<QPainterPath> outlines;
  for (const potrace_path_t* p = list; p; p = p->next) {
    if (p->sign == '+' || outlines.empty()) {
      outlines.emplace_back();
      outlines.back().setFillRule(Qt::WindingFill);
    }
    addCurve(outlines.back(), p->curve, scale);
  }
  return outlines;
}

}  // namespace

qsizetype TInkMask::InkCount() const {
  qsizetype count = 0;
  for (unsigned char ink : Ink)
    count += ink;
  return count;
}

qsizetype boundaryEdges(const TInkMask& mask) {
  qsizetype edges = 0;
  for (int y = 0; y < mask.Height; ++y)
    for (int x = 0; x < mask.Width; ++x) {
      const bool ink = mask.At(x, y);
      const bool left = x > 0 && mask.At(x - 1, y);
      const bool above = y > 0 && mask.At(x, y - 1);
      edges += (ink != left) + (ink != above);
      edges += (x == mask.Width - 1 && ink) + (y == mask.Height - 1 && ink);
    }
  return edges;
}

bool traceMask(const TInkMask& mask, const TTraceParams& params, QSizeF scale, std::vector<QPainterPath>& outlines) {
  outlines.clear();
  if (mask.Width <= 0 || mask.Height <= 0)
    return true;
  std::unique_ptr<potrace_param_t, TParamDeleter> param(potrace_param_default());
  if (!param)
    return false;
  param->turdsize = params.TurdSize;
  param->alphamax = params.AlphaMax;
  param->opticurve = 1;
  param->opttolerance = params.OptTolerance;
  const TPotraceBitmap bitmap(mask);
  std::unique_ptr<potrace_state_t, TStateDeleter> state(potrace_trace(param.get(), &bitmap.Bitmap));
  if (!state || state->status != POTRACE_STATUS_OK)
    return false;
  outlines = outlinesOf(state->plist, scale);
  return true;
}
