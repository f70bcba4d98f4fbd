/*
 * Renders a group's planned outputs as a run would and shows them as tiles in a scrolling dialog.
 * renderPreviewItems checks for a picture and a selection, then previewTilesOf reads each source
 * picture once and renders every output from it; a raised Exception becomes the message and no
 * tiles are returned. TPreviewSheet owns a size label and a name label per tile plus one reusable
 * message label, lays the tiles out in wrapping rows and paints each picture over a checkerboard.
 * TPreviewWindow holds the sheet in a scroll area that does not resize it, and lays the sheet out
 * again whenever its event filter sees the viewport's width change.
 */
#include "frames/PreviewWindow.h"

#include "imaging/RenderImage.h"
#include "model/GenerateRun.h"
#include "model/OutputPlan.h"
#include "model/RatioGroup.h"
#include "model/VectorPictures.h"
#include "platform/Errors.h"

#include <QEvent>
#include <algorithm>
#include <utility>
#include <QFontMetrics>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 12;     // around the sheet and between tiles
constexpr int kTextGap = 4;     // between a picture and its labels
constexpr int kChecker = 8;     // side of a checkerboard square

const QString NothingToShow = QStringLiteral("No output of this group is made for the checked devices.");

// The first label of a tile: its caption, or its size.
QString firstLabel(const TPreviewItem& item) {
  // An empty caption falls back to the size text, e.g. 180 x 180.
  return item.Caption.isEmpty() ? TPreviewWindow::SizeText(item.Width, item.Height) : item.Caption;
}

}  // namespace

namespace {

// What a group's outputs are drawn from: its whole picture, and its file's bytes when it is an SVG.
struct TPreviewSource {
  TBitmap Whole;
  QByteArray Svg;
};

TPreviewSource previewSourceOf(const TKeptPicture& picture) { return {picture.Whole(), svgBytesOf(picture)}; }

// The picture and, for dark files, the dark-mode picture, each read once.
std::pair<TPreviewSource, TPreviewSource> previewSourcesOf(const TRatioGroup& group,
                                                           const QList<TPlannedOutput>& outputs) {
  // The dark-mode picture is read only when at least one output is a dark file; otherwise the
  // second source stays default-constructed, with an empty bitmap and no SVG bytes.
  const bool dark = std::any_of(outputs.begin(), outputs.end(), [](const TPlannedOutput& o) { return o.Dark; });
  return {previewSourceOf(group.Picture), dark ? previewSourceOf(group.DarkPicture) : TPreviewSource()};
}

// One output as the run makes it: an SVG picture's drawn from the vector at the output's size, any
// other picture's from its whole picture (a dark file is cut from the dark-mode picture with the
// same selection).
QImage previewImageOf(const TRatioGroup& group, const TPlannedOutput& o, const TPreviewSource& source,
                      const TRunChoices& choices) {
  const TKeptPicture& kept = o.Dark ? group.DarkPicture : group.Picture;
  const TRectF zoom = o.Dark ? group.DarkZoomRect() : group.ZoomRect();
  const TRenderLook look = renderLookOf(o, choices);
  // Non-empty SVG bytes choose the vector path, drawn straight at the output's size from the part
  // svgPartOf gives for the zoom rectangle; otherwise the whole bitmap is scaled with the Smooth
  // choice.
  if (!source.Svg.isEmpty())
    return renderSvgOutput(source.Svg, kept.FileName(), svgPartOf(kept, zoom), QSize(o.Width, o.Height), look)
        .Image();
  return renderImage(source.Whole, o.Width, o.Height, zoom, choices.Smooth, look).Image();
}

// The tiles, or a message naming why they cannot be made.
QList<TPreviewItem> previewTilesOf(const TRatioGroup& group, const QList<TPlannedOutput>& outputs,
                                   const TRunChoices& choices, QString& message, QList<TBitmap>* pictures) {
  std::pair<TPreviewSource, TPreviewSource> sources;
  QList<TPreviewItem> items;
  // Any Exception, whether from reading a source or from rendering one output, discards every tile
  // made so far, so the caller gets either all tiles or none plus the message.
  try {
    sources = previewSourcesOf(group, outputs);
    // The pictures are handed out before any tile is rendered, so they are set even when a later
    // render throws; the second entry is an empty bitmap when no output is dark.
    if (pictures)
      *pictures = {sources.first.Whole, sources.second.Whole};
    for (const TPlannedOutput& o : outputs)
      items.append({o.Width, o.Height, o.FileName,
                    previewImageOf(group, o, o.Dark ? sources.second : sources.first, choices)});
  } catch (const Exception& e) {
    message = e.Message();
    return {};
  }
  return items;
}

}  // namespace

QList<TPreviewItem> renderPreviewItems(const TRatioGroup& group, const QList<TPlannedOutput>& outputs,
                                       const TRunChoices& choices, QString& message, QList<TBitmap>* pictures) {
  // Cleared first so that a reused string carries no earlier message when tiles are made.
  message.clear();
  // The picture check comes first: a group with neither a picture nor a selection gets the picture
  // message.
  if (group.Picture.IsEmpty() || group.Filename.isEmpty()) {
    message = QStringLiteral("No picture: choose one with Browse... or drop a picture file on the frame.");
    return {};
  }
  if (group.SelectRect.IsEmpty()) {
    message = QStringLiteral("The selection is empty: drag over the picture to select the region to use.");
    return {};
  }
  return previewTilesOf(group, outputs, choices, message, pictures);
}

// ---------------------------------------------------------------------------------------------
// TPreviewSheet

TPreviewSheet::TPreviewSheet(QList<TPreviewItem> items, QWidget* parent, const QString& message)
    : QWidget(parent), FItems(std::move(items)) {
  setObjectName(QStringLiteral("PreviewSheet"));
  makeLabels(message);
  LayOut(FWidth);
}

void TPreviewSheet::SetItems(QList<TPreviewItem> items, const QString& message) {
  FItems = std::move(items);
  makeLabels(message);
  LayOut(FWidth);
}

QString TPreviewSheet::Message() const { return FMessage && !FMessage->isHidden() ? FMessage->text() : QString(); }

void TPreviewSheet::makeLabels(const QString& message) {
  // Tile labels are deleted and rebuilt on every call, so their count always matches FItems, which
  // LayOut indexes in step; the message label is created once and reused.
  qDeleteAll(FSizeLabels);
  qDeleteAll(FNameLabels);
  FSizeLabels.clear();
  FNameLabels.clear();
  if (!FMessage) {
    FMessage = new QLabel(this);
    FMessage->setObjectName(QStringLiteral("PreviewMessage"));
    FMessage->setWordWrap(true);
  }
  // A message replaces the tiles; without tiles the sheet says why.
  if (!message.isEmpty())
    FItems.clear();
  FMessage->setText(message.isEmpty() ? NothingToShow : message);
  // With no tiles and no message, the label shows NothingToShow.
  FMessage->setVisible(FItems.isEmpty());
  for (const TPreviewItem& item : FItems) {
    auto* size = new QLabel(firstLabel(item), this);
    auto* name = new QLabel(item.FileName, this);
    size->setAccessibleName(firstLabel(item) + QStringLiteral(", ") + item.FileName);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    size->show();
    name->show();
    FSizeLabels.append(size);
    FNameLabels.append(name);
  }
}

void TPreviewSheet::LayOut(int width) {
  FWidth = width;
  const QFontMetrics fm(font());
  const int textHeight = 2 * fm.height();
  const qreal dpr = devicePixelRatioF();
  FPictureRects.clear();
  // Rows are filled greedily. For example, at width 300 with 90-unit tiles, tiles go at x 12 and
  // 114; the next would end at 216 + 90 + 12 = 318 > 300, so it wraps to x 12 on the next row.
  int x = kMargin, y = kMargin, rowHeight = 0, right = 0;
  for (const TPreviewItem& item : FItems) {
    // 100 %: one image pixel on one device pixel.
    const QSize picture(qCeil(item.Width / dpr), qCeil(item.Height / dpr));
    const int tileWidth = std::max({picture.width(), fm.horizontalAdvance(firstLabel(item)),
                                    fm.horizontalAdvance(item.FileName)});
    const int tileHeight = picture.height() + kTextGap + textHeight;
    // The x > kMargin test means the first tile of a row never wraps, even when it is wider than
    // the sheet.
    if (x > kMargin && x + tileWidth + kMargin > width) {  // wrap
      x = kMargin;
      y += rowHeight + kMargin;
      rowHeight = 0;
    }
    FPictureRects.append(QRect(QPoint(x, y), picture));
    const int i = int(FPictureRects.size()) - 1;
    const int textTop = y + picture.height() + kTextGap;
    FSizeLabels[i]->setGeometry(x, textTop, tileWidth + 1, fm.height());
    FNameLabels[i]->setGeometry(x, textTop + fm.height(), tileWidth + 1, fm.height());
    x += tileWidth + kMargin;
    // right is x after a tile, so it already includes the trailing margin.
    right = std::max(right, x);
    rowHeight = std::max(rowHeight, tileHeight);
  }
  if (FItems.isEmpty()) {
    // The message is at least 200 units wide and otherwise as wide as its text, within the width
    // less both margins; heightForWidth gives the height of the wrapped text.
    const int textWidth = std::max(200, std::min(fm.horizontalAdvance(FMessage->text()), width - 2 * kMargin));
    const int textHeightNeeded = FMessage->heightForWidth(textWidth);
    FMessage->setGeometry(kMargin, kMargin, textWidth, std::max(fm.height(), textHeightNeeded));
    FContentSize = QSize(textWidth + 2 * kMargin, FMessage->height() + 2 * kMargin);
  } else
    FContentSize = QSize(right, y + rowHeight + kMargin);
  // Because the scroll area does not resize its widget, this resize is what sets the scroll range;
  // the width never drops below the given width, so the background fills the viewport.
  resize(std::max(width, FContentSize.width()), FContentSize.height());
  updateGeometry();
  update();
}

void TPreviewSheet::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.fillRect(e->rect(), palette().window());
  const QFontMetrics fm(font());
  if (FItems.isEmpty())
    return;  // the message label says why
  const qreal dpr = devicePixelRatioF();
  for (qsizetype i = 0; i < FItems.size(); ++i) {
    const TPreviewItem& item = FItems[i];
    const QRect r = FPictureRects[i];
    // Skips tiles whose picture and labels lie wholly outside the area being repainted.
    if (r.top() > e->rect().bottom() || r.bottom() + kTextGap + 2 * fm.height() < e->rect().top())
      continue;
    // Checkerboard under the picture, clipped to it.
    p.save();
    p.setClipRect(r & e->rect());
    const QRect area = r & e->rect();
    // Squares are counted from the tile's top-left corner, so the pattern stays aligned to the
    // tile whatever part is exposed. For example, tile left 12 and area left 40 give cx0 = 28 / 8
    // = 3, the square at 36 to 43.
    const int cx0 = (area.left() - r.left()) / kChecker, cy0 = (area.top() - r.top()) / kChecker;
    for (int cy = cy0; r.top() + cy * kChecker <= area.bottom(); ++cy)
      for (int cx = cx0; r.left() + cx * kChecker <= area.right(); ++cx)
        p.fillRect(r.left() + cx * kChecker, r.top() + cy * kChecker, kChecker, kChecker,
                   ((cx + cy) & 1) ? QColor(204, 204, 204) : QColor(255, 255, 255));
    // Setting the ratio on a copy makes drawImage cover item.Width / dpr units, matching the
    // rectangle from LayOut, while the stored item stays unchanged.
    QImage image = item.Image;
    image.setDevicePixelRatio(dpr);
    p.drawImage(r.topLeft(), image);
    p.restore();
  }
}

// ---------------------------------------------------------------------------------------------
// TPreviewWindow

TPreviewWindow::TPreviewWindow(const QString& caption, QList<TPreviewItem> items, QWidget* parent,
                               const QString& message)
    : QDialog(parent) {
  setObjectName(QStringLiteral("PreviewWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Preview: ") + caption);
  setSizeGripEnabled(true);
  FScroll = new QScrollArea(this);
  FScroll->setObjectName(QStringLiteral("PreviewScroll"));
  FScroll->setWidgetResizable(false);
  FSheet = new TPreviewSheet(std::move(items), nullptr, message);
  FScroll->setWidget(FSheet);
  FScroll->viewport()->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FScroll);
  // As large as the tiles need, within a size that fits common screens.
  const QSize content = FSheet->sizeHint();
  // The window is the sheet's size plus 24, clamped to 420 to 1100 wide and 240 to 760 high.
  resize(std::clamp(content.width() + 24, 420, 1100), std::clamp(content.height() + 24, 240, 760));
}

void TPreviewWindow::SetItems(QList<TPreviewItem> items, const QString& message) {
  FSheet->SetItems(std::move(items), message);
  // Until the viewport's first resize FLaidOutWidth is -1, and the sheet keeps the layout SetItems
  // made at its own stored width.
  if (FLaidOutWidth > 0)
    FSheet->LayOut(FLaidOutWidth);
}

QString TPreviewWindow::SizeText(int width, int height) {
  return QString::number(width) + QStringLiteral(" x ") + QString::number(height);
}

bool TPreviewWindow::eventFilter(QObject* watched, QEvent* e) {
  // The tiles wrap at the visible width: a change of it (the window resized, a scroll bar shown or
  // hidden) lays them out again.
  if (watched == FScroll->viewport() && e->type() == QEvent::Resize && FScroll->viewport()->width() != FLaidOutWidth) {
    FLaidOutWidth = FScroll->viewport()->width();
    FSheet->LayOut(FLaidOutWidth);
  }
  return QDialog::eventFilter(watched, e);
}
