/*
 * Runs a dialog for editing a ratio-locked selection over a picture: a scrolling, zooming canvas
 * shows it, and a field row shows it in file pixels. The canvas keeps the selection in decoded
 * picture pixels and maps to the viewport through FScale, the scroll bar values and a centring
 * offset. Mouse gestures and keys change it through SetSelection, which emits SelectionChanged.
 * The dialog listens for that signal to refill its fields and size line. Typed field values go
 * back through placedAt and SetSelection, and FPlacedByFields tells the dialog's own changes from
 * the others.
 */
#include "frames/SelectionEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Half the side of a handle's square, and how far from it a press still takes it (viewport pixels).
constexpr double kHandleHalf = 4;
constexpr double kHandleReach = 6;
// The room left around the picture when it is fitted into the view.
constexpr int kFitMargin = 12;
// The corner radius of the rounded-square icon mask, as a fraction of its side.
constexpr double kMaskCornerRadius = 0.2237;

// Picks the cursor for a handle; None falls out of the switch to the crosshair that marks a fresh
// draw.
Qt::CursorShape cursorOf(THandle h) {
  switch (h) {
    case THandle::TopLeft:
    case THandle::BottomRight: return Qt::SizeFDiagCursor;
    case THandle::TopRight:
    case THandle::BottomLeft: return Qt::SizeBDiagCursor;
    case THandle::Left:
    case THandle::Right: return Qt::SizeHorCursor;
    case THandle::Top:
    case THandle::Bottom: return Qt::SizeVerCursor;
    case THandle::Inside: return Qt::SizeAllCursor;
    case THandle::None: break;
  }
  return Qt::CrossCursor;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TEditorCanvas

TEditorCanvas::TEditorCanvas(QWidget* parent, const QImage& picture, double ratio)
    : QAbstractScrollArea(parent), FPicture(picture), FRatio(ratio) {
  // Strong focus lets arrow keys and Space reach keyPressEvent after a click; mouse tracking lets
  // updateCursor run while no button is held.
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::CrossCursor);
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
  setAccessibleName(QStringLiteral("Selection editor"));
}

void TEditorCanvas::SetSelection(const TPictureRect& selection) {
  // An unchanged selection neither repaints nor emits, so the dialog's refill does not run for no
  // change.
  if (selection == FSelection)
    return;
  FSelection = selection;
  setAccessibleDescription(QStringLiteral("Selection: %1 x %2 pixels at %3, %4")
                               .arg(qRound(selection.Width()))
                               .arg(qRound(selection.Height()))
                               .arg(qRound(selection.Left))
                               .arg(qRound(selection.Top)));
  viewport()->update();
  emit SelectionChanged();
}

QPointF TEditorCanvas::centringOffset() const {
  // On whole view pixels, so that a picture at 100 % is drawn pixel for pixel.
  const QSize vp = viewport()->size();
  // Example: a viewport 800 wide and a 500-pixel picture at scale 1 gives floor(300 / 2) = 150; a
  // 1000-pixel picture gives a negative value, held at 0, so scrolling takes over.
  return {std::max(0.0, std::floor((vp.width() - FPicture.width() * FScale) / 2)),
          std::max(0.0, std::floor((vp.height() - FPicture.height() * FScale) / 2))};
}

QPointF TEditorCanvas::ToView(double x, double y) const {
  const QPointF o = centringOffset();
  // Example: x = 10 at scale 2 with scroll 0 and offset 150 lands at view x 170; ToPicture undoes
  // these same steps in reverse order.
  return {x * FScale - horizontalScrollBar()->value() + o.x(), y * FScale - verticalScrollBar()->value() + o.y()};
}

QPointF TEditorCanvas::ToPicture(QPointF v) const {
  const QPointF o = centringOffset();
  return {(v.x() + horizontalScrollBar()->value() - o.x()) / FScale,
          (v.y() + verticalScrollBar()->value() - o.y()) / FScale};
}

void TEditorCanvas::updateScrollBars() {
  const QSize vp = viewport()->size();
  const int w = int(std::ceil(FPicture.width() * FScale));
  const int h = int(std::ceil(FPicture.height() * FScale));
  // The range is the zoomed picture's overflow. Example: 1000 pixels at scale 2 is 2000 wide, so
  // an 800 viewport scrolls 0 to 1200, and a picture that fits gets range 0.
  horizontalScrollBar()->setRange(0, std::max(0, w - vp.width()));
  horizontalScrollBar()->setPageStep(vp.width());
  verticalScrollBar()->setRange(0, std::max(0, h - vp.height()));
  verticalScrollBar()->setPageStep(vp.height());
}

// Every scale change passes through here, clamped to MinZoom..MaxZoom, so the scroll ranges always
// match the scale before any scroll value is set.
void TEditorCanvas::setScale(double scale) {
  FScale = std::clamp(scale, MinZoom, MaxZoom);
  updateScrollBars();
  viewport()->update();
  emit ScaleChanged();
}

void TEditorCanvas::ZoomAbout(double scale, QPointF about) {
  // Any explicit zoom leaves fit mode, so later resizes keep this scale instead of refitting.
  FFitted = false;
  const QPointF o = centringOffset();
  // The view is described by scale and scroll less the centring offset, so zoomedAbout works
  // without knowing about centring.
  const TEditorView before{FScale, horizontalScrollBar()->value() - o.x(), verticalScrollBar()->value() - o.y()};
  const TEditorView after = zoomedAbout(before, std::clamp(scale, MinZoom, MaxZoom), about.x(), about.y());
  // The scale goes first so the scroll ranges grow before the new values are set; with the old
  // ranges the values would be clamped short.
  setScale(after.Scale);
  const QPointF n = centringOffset();
  // The new centring offset is added back because the picture may now fill the viewport, or stop
  // filling it, at the new scale.
  horizontalScrollBar()->setValue(qRound(after.ScrollX + n.x()));
  verticalScrollBar()->setValue(qRound(after.ScrollY + n.y()));
}

QPointF TEditorCanvas::zoomCentre() const {
  // Zooms around the mouse only while it is over the viewport; a button click puts the mouse
  // outside it, so the view centre is used.
  const QPoint mouse = viewport()->mapFromGlobal(QCursor::pos());
  if (viewport()->rect().contains(mouse))
    return mouse;
  return QRectF(viewport()->rect()).center();
}

void TEditorCanvas::ZoomIn() { ZoomAbout(zoomStep(FScale, true), zoomCentre()); }
void TEditorCanvas::ZoomOut() { ZoomAbout(zoomStep(FScale, false), zoomCentre()); }
void TEditorCanvas::ZoomActual() { ZoomAbout(1, zoomCentre()); }

void TEditorCanvas::ZoomToFit() {
  // Fit mode makes resizeEvent refit the picture whenever the viewport changes size.
  FFitted = true;
  // A margin around the picture keeps the handles on its edges whole and within reach.
  const QSize vp = viewport()->size();
  setScale(fitScale(pictureSize(), vp.width() - 2 * kFitMargin, vp.height() - 2 * kFitMargin));
}

void TEditorCanvas::SetShowMasks(bool show) {
  FShowMasks = show;
  viewport()->update();
}

void TEditorCanvas::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  if (FFitted)
    ZoomToFit();
  else
    updateScrollBars();
}

// Painting works out every position from the scroll bar values, so nothing is moved here; a
// repaint is enough.
void TEditorCanvas::scrollContentsBy(int, int) { viewport()->update(); }

// ---- painting

void TEditorCanvas::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  // The grey fill covers the area around a picture smaller than the viewport.
  p.fillRect(viewport()->rect(), QColor(64, 64, 64));
  const QRectF picture(ToView(0, 0), ToView(FPicture.width(), FPicture.height()));
  paintPicture(p, picture);
  const QRectF selection(ToView(FSelection.Left, FSelection.Top), ToView(FSelection.Right, FSelection.Bottom));
  paintSelection(p, picture, selection);
  if (FShowMasks)
    paintMasks(p, selection);
}

void TEditorCanvas::paintPicture(QPainter& p, const QRectF& target) {
  // At 100 % and above, drawImage scales on the fly without smoothing, so each picture pixel stays
  // a sharp square.
  if (FScale >= 1) {
    // Picture pixels enlarged as squares, so that single pixels can be chosen.
    p.drawImage(target, FPicture);
    return;
  }
  // Below 100 % a smoothly scaled copy is kept and rebuilt only when the scale differs from the
  // one it was made at; qMax stops a zero-sized image at tiny scales.
  if (FScaledScale != FScale) {
    FScaled = FPicture.scaled(qMax(1, qRound(target.width())), qMax(1, qRound(target.height())), Qt::IgnoreAspectRatio,
                              Qt::SmoothTransformation);
    FScaledScale = FScale;
  }
  p.drawImage(target.topLeft(), FScaled);
}

void TEditorCanvas::paintSelection(QPainter& p, const QRectF& picture, const QRectF& selection) {
  QPainterPath outside;
  // With odd-even filling, the two rectangles make a path of the picture minus the selection, so
  // only the outside is dimmed.
  outside.setFillRule(Qt::OddEvenFill);
  outside.addRect(picture);
  outside.addRect(selection);
  p.fillPath(outside, QColor(0, 0, 0, 140));
  p.setBrush(Qt::NoBrush);
  // A solid white line with a black dashed line over it gives alternating dashes that show on both
  // light and dark pictures.
  p.setPen(QPen(Qt::white, 1));
  p.drawRect(selection);
  p.setPen(QPen(Qt::black, 1, Qt::DashLine));
  p.drawRect(selection);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  const double xs[] = {selection.left(), selection.center().x(), selection.right()};
  const double ys[] = {selection.top(), selection.center().y(), selection.bottom()};
  // The 3 x 3 grid of edge corners and midpoints without its centre gives the eight handles, each
  // a fixed square in view pixels whatever the zoom.
  for (double x : xs)
    for (double y : ys)
      if (x != xs[1] || y != ys[1])
        p.drawRect(QRectF(x - kHandleHalf, y - kHandleHalf, 2 * kHandleHalf, 2 * kHandleHalf));
}

void TEditorCanvas::paintMasks(QPainter& p, const QRectF& selection) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0, 200, 255), 1.5, Qt::DashLine));
  // The corner radius scales with the selection's width, so the rounded square keeps its
  // proportions at every size and zoom.
  const double radius = selection.width() * kMaskCornerRadius;
  p.drawRoundedRect(selection, radius, radius);
  p.setPen(QPen(QColor(255, 200, 0), 1.5, Qt::DashLine));
  p.drawEllipse(selection);
  p.setRenderHint(QPainter::Antialiasing, false);
}

// ---- the mouse

void TEditorCanvas::mousePressEvent(QMouseEvent* e) {
  // A second button pressed during a gesture is ignored, so one gesture owns the mouse until it
  // ends.
  if (FDrag != TDrag::None)
    return;
  if (e->button() == Qt::MiddleButton || (e->button() == Qt::LeftButton && FSpaceHeld)) {
    FDrag = TDrag::Pan;
    FPressView = e->position();
    // Panning remembers the scroll values at the press; followDrag offsets from them rather than
    // stepping, so rounding does not build up.
    FScrollAtPress = {horizontalScrollBar()->value(), verticalScrollBar()->value()};
    viewport()->setCursor(Qt::ClosedHandCursor);
    return;
  }
  if (e->button() == Qt::LeftButton)
    startDrag(e);
}

void TEditorCanvas::startDrag(QMouseEvent* e) {
  FPressView = e->position();
  FPressPicture = ToPicture(FPressView);
  FBeforeDrag = FSelection;
  // The handle reach is turned from view pixels into picture pixels. Example: 6 view pixels at
  // scale 2 is 3 picture pixels, so the handle reach stays the same on screen.
  FHandle = handleAt(FSelection, FPressPicture.x(), FPressPicture.y(), kHandleReach / FScale);
  // No handle means draw, Inside means move, and any edge or corner means resize.
  FDrag = FHandle == THandle::None ? TDrag::Draw : FHandle == THandle::Inside ? TDrag::Move : TDrag::Resize;
  FDrawing = false;
  if (FDrag == TDrag::Draw) {
    // A new selection starts on the picture, where the press was or at its nearest point.
    FPressPicture = QPointF(std::clamp(FPressPicture.x(), 0.0, double(FPicture.width())),
                            std::clamp(FPressPicture.y(), 0.0, double(FPicture.height())));
  }
}

void TEditorCanvas::mouseMoveEvent(QMouseEvent* e) {
  if (FDrag == TDrag::None)
    updateCursor(e->position());
  else
    followDrag(e->position());
}

void TEditorCanvas::followDrag(QPointF v) {
  if (FDrag == TDrag::Pan) {
    // Moving the mouse right by 50 lowers the scroll value by 50, so the picture follows the hand.
    horizontalScrollBar()->setValue(FScrollAtPress.x() - qRound(v.x() - FPressView.x()));
    verticalScrollBar()->setValue(FScrollAtPress.y() - qRound(v.y() - FPressView.y()));
    return;
  }
  const QPointF at = ToPicture(v);
  // Offsets are measured from the press, and every move applies them to FBeforeDrag, so each step
  // recomputes the whole gesture instead of adding to the last result.
  const double dx = at.x() - FPressPicture.x();
  const double dy = at.y() - FPressPicture.y();
  if (FDrag == TDrag::Resize)
    SetSelection(resizeByHandle(FBeforeDrag, FHandle, dx, dy, FRatio, pictureSize()));
  else if (FDrag == TDrag::Move)
    SetSelection(movedBy(FBeforeDrag, dx, dy, pictureSize()));
  else {
    // Nothing is drawn until the mouse has gone beyond the drag distance: a click keeps the selection.
    FDrawing = FDrawing || (v - FPressView).manhattanLength() > QApplication::startDragDistance();
    if (FDrawing)
      SetSelection(drawnFrom(FPressPicture.x(), FPressPicture.y(), at.x(), at.y(), FRatio, pictureSize()));
  }
}

void TEditorCanvas::mouseReleaseEvent(QMouseEvent* e) {
  // A pan ends on either button that can start one; any other gesture ends only on the left
  // button.
  const bool ends = (FDrag == TDrag::Pan && (e->button() == Qt::MiddleButton || e->button() == Qt::LeftButton)) ||
                    (FDrag != TDrag::Pan && e->button() == Qt::LeftButton);
  if (FDrag != TDrag::None && ends) {
    // The release point is applied before ending, so a final move without a motion event still
    // counts.
    followDrag(e->position());
    endDrag();
    updateCursor(e->position());
  }
}

void TEditorCanvas::endDrag() {
  // A draw too small to keep (a press on the picture's edge dragged outward) puts back the selection
  // from before it.
  if (FDrag == TDrag::Draw &&
      (std::min(FSelection.Width(), FSelection.Height()) < MinSelectionSide || !FDrawing))
    SetSelection(FBeforeDrag);
  // A draw that never passed the drag distance left the selection alone; restoring FBeforeDrag
  // then changes nothing, because SetSelection ignores an equal rectangle.
  FDrag = TDrag::None;
}

void TEditorCanvas::cancelDrag() {
  // A cancelled pan keeps its scroll position; the other gestures restore the selection from their
  // start.
  if (FDrag != TDrag::Pan)
    SetSelection(FBeforeDrag);
  FDrag = TDrag::None;
}

void TEditorCanvas::updateCursor(QPointF v) {
  // While Space is held, the open hand shows wherever the mouse is, because a left press will pan.
  if (FSpaceHeld) {
    viewport()->setCursor(Qt::OpenHandCursor);
    return;
  }
  const QPointF at = ToPicture(v);
  viewport()->setCursor(cursorOf(handleAt(FSelection, at.x(), at.y(), kHandleReach / FScale)));
}

void TEditorCanvas::wheelEvent(QWheelEvent* e) {
  // Without Ctrl the wheel scrolls as usual.
  if (!(e->modifiers() & Qt::ControlModifier)) {
    QAbstractScrollArea::wheelEvent(e);
    return;
  }
  const int steps = e->angleDelta().y();
  // Only the direction is used, so one event zooms one step whatever its size; a zero vertical
  // delta (a sideways wheel) does nothing but is still consumed.
  if (steps != 0)
    ZoomAbout(zoomStep(FScale, steps > 0), e->position());
  e->accept();
}

// ---- the keys

void TEditorCanvas::keyPressEvent(QKeyEvent* e) {
  // Escape cancels only during a gesture; otherwise it goes on to the base class and, from there,
  // to the dialog.
  if (e->key() == Qt::Key_Escape && FDrag != TDrag::None) {
    cancelDrag();
    updateCursor(viewport()->mapFromGlobal(QCursor::pos()));
    return;
  }
  if (e->key() == Qt::Key_Space) {
    // Auto-repeats are swallowed without effect so that holding Space does not fall through to the
    // base handler.
    if (!e->isAutoRepeat()) {
      FSpaceHeld = true;
      viewport()->setCursor(Qt::OpenHandCursor);
    }
    return;
  }
  if (!arrowKey(e))
    QAbstractScrollArea::keyPressEvent(e);
}

bool TEditorCanvas::arrowKey(QKeyEvent* e) {
  int x = 0, y = 0;
  switch (e->key()) {
    case Qt::Key_Left: x = -1; break;
    case Qt::Key_Right: x = 1; break;
    case Qt::Key_Up: y = -1; break;
    case Qt::Key_Down: y = 1; break;
    default: return false;
  }
  // Arrow keys are consumed but do nothing during a mouse gesture, so they cannot fight the drag's
  // FBeforeDrag.
  if (FDrag != TDrag::None)
    return true;
  const double step = (e->modifiers() & Qt::ShiftModifier) ? 10 : 1;
  const TPictureRect& s = FSelection;
  if (e->modifiers() & Qt::AltModifier) {
    // Right and down one step wider or taller, left and up one step smaller; the top-left stays.
    const double width = s.Width() + (x != 0 ? x * step : y * step * FRatio);
    SetSelection(placedAt(s.Left, s.Top, width, FRatio, pictureSize()));
  } else {
    SetSelection(movedBy(s, x * step, y * step, pictureSize()));
  }
  return true;
}

void TEditorCanvas::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
    FSpaceHeld = false;
    updateCursor(viewport()->mapFromGlobal(QCursor::pos()));
    return;
  }
  QAbstractScrollArea::keyReleaseEvent(e);
}

void TEditorCanvas::focusOutEvent(QFocusEvent* e) {
  // A Space release that goes to another widget would never reach keyReleaseEvent, so losing focus
  // clears the flag.
  FSpaceHeld = false;
  QAbstractScrollArea::focusOutEvent(e);
}

// ---------------------------------------------------------------------------------------------
// TSelectionEditor

TSelectionEditor::TSelectionEditor(QWidget* parent, const TRatioGroup& group, QSize largestOutput)
    : QDialog(parent),
      FPicture(group.PictureSize()),
      FFile{group.Picture.SizeInFile().width(), group.Picture.SizeInFile().height()},
      FRatio(group.PictureRatio()),
      FLargestOutput(largestOutput),
      FInitial(group.PictureSelection()) {
  // The object names let the widgets be found by name.
  setObjectName(QStringLiteral("SelectionEditor"));
  setWindowTitle(QStringLiteral("Edit the selection: ") + group.Caption());
  setSizeGripEnabled(true);
  // The whole picture, decoded again while the editor is open (the frame keeps only a copy).
  Canvas = new TEditorCanvas(this, group.Picture.Whole().Image(), FRatio);
  Canvas->setObjectName(QStringLiteral("Canvas"));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buildToolRow(group.RatioWidth() == group.RatioHeight()));
  layout->addWidget(Canvas, 1);
  layout->addLayout(buildFieldRow());
  if (QLabel* note = buildReductionNote(group.Picture))
    layout->addWidget(note);
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(Buttons);
  // SetSelection runs before connectControls, so it emits to nobody; the explicit selectionChanged
  // then fills FTyped, the fields and the size line.
  Canvas->SetSelection(FInitial);
  selectionChanged();
  connectControls();
  placeOnScreen();
  // Focus starts on the canvas so that arrow keys and Space work at once.
  Canvas->setFocus();
}

QString TSelectionEditor::SizeLine(int selectedWidth, int selectedHeight, QSize largestOutput, bool reduced) {
  // The reduced flag puts "reduced " before "picture" and leaves the text as it is otherwise.
  QString line = QStringLiteral("%1 x %2 pixels of the %3picture")
                     .arg(selectedWidth)
                     .arg(selectedHeight)
                     .arg(reduced ? QStringLiteral("reduced ") : QString());
  // An empty largestOutput, for a group that makes no file, leaves the comparison out.
  if (!largestOutput.isEmpty())
    line += QStringLiteral("; the largest output is %1 x %2").arg(largestOutput.width()).arg(largestOutput.height());
  return line;
}

QLayout* TSelectionEditor::buildToolRow(bool square) {
  auto* row = new QHBoxLayout;
  const auto button = [&](QPushButton*& b, const QString& text, const QString& tip) {
    b = new QPushButton(text, this);
    b->setToolTip(tip);
    // Without auto-default, a focused tool button does not become the default, so Enter still goes
    // to the dialog's OK.
    b->setAutoDefault(false);
    row->addWidget(b);
  };
  button(btnSelectAll, QStringLiteral("Select all"),
         QStringLiteral("The largest part of the picture in this ratio, from its top-left corner"));
  button(btnFit, QStringLiteral("Fit"), QStringLiteral("Show the whole picture (Ctrl+0)"));
  button(btnActual, QStringLiteral("100 %"), QStringLiteral("One screen pixel per picture pixel (Ctrl+1)"));
  button(btnZoomIn, QStringLiteral("Zoom in"), QStringLiteral("Zoom in around the mouse (Ctrl++ or Ctrl+wheel)"));
  button(btnZoomOut, QStringLiteral("Zoom out"), QStringLiteral("Zoom out around the mouse (Ctrl+- or Ctrl+wheel)"));
  row->addStretch(1);
  // The mask outlines are offered only for a square ratio, so cbMasks stays null otherwise and
  // connectControls checks for it.
  if (square) {
    cbMasks = new QCheckBox(QStringLiteral("Show icon masks"), this);
    cbMasks->setToolTip(QStringLiteral("Outlines of the rounded square and the circle the platforms cut icons to"));
    row->addWidget(cbMasks);
  }
  return row;
}

QLayout* TSelectionEditor::buildFieldRow() {
  auto* row = new QHBoxLayout;
  const auto field = [&](QDoubleSpinBox*& box, const QString& label, double low, double high, const QString& tip) {
    box = new QDoubleSpinBox(this);
    box->setDecimals(2);
    box->setRange(low, high);
    // Without keyboard tracking, valueChanged fires only when typing is committed (Enter or focus
    // loss), not on each keystroke, so half-typed numbers are never placed.
    box->setKeyboardTracking(false);
    box->setToolTip(tip);
    auto* caption = new QLabel(label, this);
    // The buddy makes the label's mnemonic, such as Alt+X, focus the box.
    caption->setBuddy(box);
    row->addWidget(caption);
    row->addWidget(box);
  };
  // In the pixels of the picture's file, which the user knows it by.
  field(edX, QStringLiteral("&X:"), 0, FFile.Width, QStringLiteral("Left edge of the selection, in picture pixels"));
  field(edY, QStringLiteral("&Y:"), 0, FFile.Height, QStringLiteral("Top edge of the selection, in picture pixels"));
  // The width field's range starts at MinSelectionSide, so the spin box itself keeps the width at
  // least the minimum.
  field(edWidth, QStringLiteral("&Width:"), MinSelectionSide, FFile.Width,
        QStringLiteral("Width of the selection in picture pixels; the height follows the ratio"));
  lbSize = new QLabel(this);
  lbSize->setObjectName(QStringLiteral("lbSize"));
  row->addSpacing(12);
  row->addWidget(lbSize, 1);
  return row;
}

QLabel* TSelectionEditor::buildReductionNote(const TKeptPicture& picture) {
  const QString note = reductionNote(picture);
  // No note means lbReduced stays null, and showSelection uses that to tell SizeLine that the
  // picture was not reduced.
  if (note.isEmpty())
    return nullptr;
  lbReduced = new QLabel(note + QStringLiteral(" X, Y and Width are in the pixels of the picture's file."), this);
  lbReduced->setObjectName(QStringLiteral("lbReduced"));
  lbReduced->setWordWrap(true);
  return lbReduced;
}

void TSelectionEditor::connectControls() {
  connect(Canvas, &TEditorCanvas::SelectionChanged, this, [this] { selectionChanged(); });
  for (QDoubleSpinBox* box : {edX, edY, edWidth}) {
    // Each box passes itself so takeField knows which of the three typed values to replace.
    connect(box, &QDoubleSpinBox::valueChanged, this, [this, box] { takeField(box); });
    // The filter turns Enter in a box into committing its value instead of accepting the dialog.
    box->installEventFilter(this);
  }
  // Select-all goes through the canvas like any other change, so the fields follow through
  // SelectionChanged.
  connect(btnSelectAll, &QPushButton::clicked, this, [this] { Canvas->SetSelection(largestAtTopLeft(FPicture, FRatio)); });
  connect(btnFit, &QPushButton::clicked, Canvas, &TEditorCanvas::ZoomToFit);
  connect(btnActual, &QPushButton::clicked, Canvas, &TEditorCanvas::ZoomActual);
  connect(btnZoomIn, &QPushButton::clicked, Canvas, &TEditorCanvas::ZoomIn);
  connect(btnZoomOut, &QPushButton::clicked, Canvas, &TEditorCanvas::ZoomOut);
  if (cbMasks)
    connect(cbMasks, &QCheckBox::toggled, Canvas, &TEditorCanvas::SetShowMasks);
  const auto shortcut = [this](const QKeySequence& keys, void (TEditorCanvas::*action)()) {
    connect(new QShortcut(keys, this), &QShortcut::activated, Canvas, action);
  };
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus), &TEditorCanvas::ZoomIn);
  // Ctrl+Equal also zooms in, because on many keyboards plus needs Shift on the equals key.
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), &TEditorCanvas::ZoomIn);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), &TEditorCanvas::ZoomOut);
  // Shortcuts belong to the dialog, so they work while focus is in a field or on a button as well
  // as on the canvas.
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), &TEditorCanvas::ZoomToFit);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_1), &TEditorCanvas::ZoomActual);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TSelectionEditor::eventFilter(QObject* watched, QEvent* e) {
  // Enter in a field takes its value and leaves the editor open; OK closes it.
  if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    auto* box = qobject_cast<QDoubleSpinBox*>(watched);
    if (box && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
      // interpretText commits the typed text, which with keyboard tracking off emits valueChanged
      // and so runs takeField; returning true keeps Enter from the dialog.
      box->interpretText();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void TSelectionEditor::placeOnScreen() {
  // As large as the screen's free area allows; the window manager maximises it where it can.
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  // With no screen found the dialog keeps Qt's default geometry.
  if (!screen)
    return;
  const QRect area = screen->availableGeometry();
  constexpr int kTitleBar = 32;
  // The area less a title-bar allowance is the size used where the window manager will not
  // maximise.
  setGeometry(area.adjusted(0, kTitleBar, 0, 0));
  setWindowState(windowState() | Qt::WindowMaximized);
}

void TSelectionEditor::selectionChanged() {
  // A selection the fields did not place (a drag, a key, select-all) starts the typing afresh.
  const TPictureRect s = Canvas->Selection();
  // A selection equal to FPlacedByFields came from takeField, so the typed values, which may
  // differ from the rounded ones shown, are kept.
  if (!(s == FPlacedByFields))
    FTyped = {s.Left, s.Top, s.Width()};
  showSelection();
}

void TSelectionEditor::showSelection() {
  const TPictureRect s = Canvas->Selection();
  for (QDoubleSpinBox* box : {edX, edY, edWidth})
    box->blockSignals(true);
  edX->setValue(filePixels(s.Left, edX));
  edY->setValue(filePixels(s.Top, edY));
  edWidth->setValue(filePixels(s.Width(), edWidth));
  for (QDoubleSpinBox* box : {edX, edY, edWidth})
    box->blockSignals(false);
  const int w = qRound(s.Width());
  const int h = qRound(s.Height());
  // Example: a 400 x 400 selection is 160000 pixels against 262144 for a 512 x 512 output, so the
  // line turns the warning colour.
  const bool enlarged = !FLargestOutput.isEmpty() &&
                        s.Width() * s.Height() < double(FLargestOutput.width()) * FLargestOutput.height();
  lbSize->setText(SizeLine(w, h, FLargestOutput, lbReduced != nullptr));
  // The colour of the frame's enlargement warning.
  lbSize->setStyleSheet(enlarged ? QStringLiteral("color: #8a4b00;") : QString());
}

void TSelectionEditor::takeField(QDoubleSpinBox* field) {
  // Only the field changed is read: the others show rounded values, and the values typed in them
  // before (or the selection's own) count as they were taken. The three are placed at once, the
  // position held inside the picture against the new width.
  double& typed = field == edX ? FTyped.X : field == edY ? FTyped.Y : FTyped.Width;
  typed = decodedPixels(field);
  // Placing uses decoded pixels (FPicture), the selection's units, not the file's.
  FPlacedByFields = placedAt(FTyped.X, FTyped.Y, FTyped.Width, FRatio, FPicture);
  Canvas->SetSelection(FPlacedByFields);
  // A value the picture does not allow shows as the one taken.
  showSelection();
}

double TSelectionEditor::decodedPixels(QDoubleSpinBox* field) const {
  // Only Y is vertical; X and Width both convert along the picture's width.
  return field == edY ? scaledAlong(field->value(), FFile.Height, FPicture.Height)
                      : scaledAlong(field->value(), FFile.Width, FPicture.Width);
}

double TSelectionEditor::filePixels(double decoded, QDoubleSpinBox* field) const {
  // The reverse of decodedPixels, with the two sizes swapped, so the fields show file pixels.
  return field == edY ? scaledAlong(decoded, FPicture.Height, FFile.Height)
                      : scaledAlong(decoded, FPicture.Width, FFile.Width);
}
