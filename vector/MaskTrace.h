#pragma once

#include <QPainterPath>
#include <QSizeF>
#include <vector>

// The tracing step under the silhouette and the colour trace: a one-bit mask in, potrace's outlines
// out as painter paths.

// A mask of Width x Height pixels, row by row from the top, 1 where there is ink.
struct TInkMask {
  int Width = 0;
  int Height = 0;
  std::vector<unsigned char> Ink;

  TInkMask() = default;
  TInkMask(int width, int height) : Width(width), Height(height), Ink(size_t(width) * size_t(height), 0) {}
  bool At(int x, int y) const { return Ink[size_t(y) * size_t(Width) + size_t(x)] != 0; }
  void Set(int x, int y, bool ink) { Ink[size_t(y) * size_t(Width) + size_t(x)] = ink ? 1 : 0; }
  qsizetype InkCount() const;
};

// Potrace's parameters: regions (ink or hole) of TurdSize pixels or fewer are dropped; AlphaMax is
// the corner threshold (0 gives a polygon, 4/3 no corners); OptTolerance is how far joining curves
// may stray (in pixels).
struct TTraceParams {
  int TurdSize = 2;
  double AlphaMax = 1.0;
  double OptTolerance = 0.2;
};

// The number of pixel edges between ink and no ink (the mask's border counting as no ink): the
// length of all outlines potrace would walk, a cheap measure of the work and of the path data a
// mask gives before tracing it.
qsizetype boundaryEdges(const TInkMask& mask);

// The outlines of the mask's ink, traced by potrace and scaled by `scale` (from mask pixels to the
// caller's units; y runs down as in the mask). Each outline comes with its holes as one path: the
// holes run the other way, so the path is filled with the non-zero rule (Qt::WindingFill, which
// the paths carry); an island inside a hole is a path of its own, after the one it sits in. The
// paths hold MoveTo, LineTo and CurveTo elements only, each outline ending on its start point.
// False when potrace could not finish (out of memory), with `outlines` left empty.
bool traceMask(const TInkMask& mask, const TTraceParams& params, QSizeF scale, std::vector<QPainterPath>& outlines);
