#pragma once

#include <QPainterPath>
#include <optional>

// An outline that fills under the non-zero rule (Qt::WindingFill) what the given one fills under its
// own rule, for readers that know no other rule (Android before 7.0 has no "evenOdd").
//
// A non-zero outline comes back unchanged. An even-odd outline whose subpaths neither cross nor
// touch themselves or each other keeps its curves: each subpath is turned to run one way when it
// lies inside an even number of the others and the other way when inside an odd number, so the
// winding count of every point is 1 where the even-odd count is odd and 0 where it is even;
// subpaths without area are left out. Where subpaths cross or touch, the outline's region is
// rebuilt from its flattened edges (curves become short lines, no further than 1/32 unit from the
// curve) and then turned the same way. That takes a time that grows with the crossings, so an
// outline whose edges meet 20000 times or more (or whose edges are too many to compare in a
// moment) is refused: none.
std::optional<QPainterPath> nonZeroEquivalent(const QPainterPath& path);
