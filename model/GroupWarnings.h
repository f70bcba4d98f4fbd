#pragma once

#include <QList>
#include <QSize>
#include <QString>

class TRatioGroup;

// The warnings of a group's picture and selection: the frame shows them and the command line prints
// them. None of them fails anything.

// Shown while the group holds iOS app icons for a checked iPhone or iPad and the selected region
// has a pixel that is not fully opaque.
extern const QString TransparencyWarning;
// The selection has fewer pixels than the largest output made from it.
QString enlargedWarning(int selectedWidth, int selectedHeight, int outputWidth, int outputHeight);

// A group drawn from its alpha alone (the notification icons) whose selection is at least this share
// opaque makes a plain, or nearly plain, square.
constexpr double PlainSquareOpaqueShare = 0.9;
// "The notification icon will be a plain square: ..." for a wholly opaque selection, "... nearly a
// plain square (N % of the selection is opaque): ..." for one that is not.
QString plainSquareWarning(double opaqueShare);

// The warnings of a traced drawable's figures (vector/TraceFidelity), naming what is drawn from the
// trace: drawables is its subject and file names, "The themed icon and the status-bar icon
// (MyAppAdaptiveMonochrome.xml, MyAppNotificationIcon.xml)". The difference is rounded up to a
// tenth and the overlap down to a hundredth, so a figure past its limit never reads as the limit.
// "<drawables>: the trace differs from the picture by 14.2 on average (per channel, 0-255), ..."
QString roughColourTraceWarning(const QString& drawables, double difference);
// "<drawables>: the trace overlaps the picture's silhouette by 0.91 (1 is exact), ..."
QString roughSilhouetteWarning(const QString& drawables, double overlap);
// "<drawables> will be a plain rectangle: use a picture with transparent parts."
QString plainSilhouetteWarning(const QString& drawables);

// The largest of the sizes (by pixels); an empty size for none.
QSize largestOutput(const QList<QSize>& outputs);

struct TGroupWarnings {
  bool Transparency = false;
  QString Enlarged;          // empty for none
  QString PlainSquare;  // an alpha-only group's selection PlainSquareOpaqueShare or more opaque; empty for none
};

// The warnings of the group made into outputs of these sizes: appIcons when they hold iOS app icons
// for a checked iPhone or iPad, alphaOnly when they are drawn from the alpha alone. The opacity is
// read from the map the group's kept picture holds.
TGroupWarnings groupWarnings(const TRatioGroup& source, const QList<QSize>& outputs, bool appIcons, bool alphaOnly);
