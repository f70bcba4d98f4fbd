// The recording of our SVG drawing: each feature's art, drawn with drawArt, against librsvg's
// rendering of the same file (a renderer that is not ours) and against the same drawing done by
// Qt's raster engine (SvgRaster); what the recording refuses; and the engine's rules for what the
// SVG drawing never draws.
#include "vector/SvgRaster.h"
#include "vector/SvgRecord.h"

#include "SvgTestSupport.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPixmap>
#include <QRadialGradient>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

namespace {

// Name labels the generated test. Svg is the whole file to read.
struct TFeature {
  const char* Name;
  QByteArray Svg;
  QSize Size;  // the picture's size by the size rule
};

// Each entry exercises one part of the reader. Entries that pass no root attributes to svgOf
// expect 120 x 120.
const TFeature Features[] = {
    {"fill", svgOf(R"~(<rect x="10" y="10" width="50" height="30" fill="#c03040"/>
        <circle cx="80" cy="80" r="30" fill="rgb(20,120,200)" fill-opacity="0.6"/>
        <path d="M10 110 C 20 60 50 60 60 110 Q 80 70 100 110 A 15 10 30 0 1 115 90 Z" fill="green"/>)~"),
     {120, 120}},
    {"stroke caps", svgOf(R"~(<g stroke="navy" stroke-width="14">
        <line x1="20" y1="20" x2="100" y2="20" stroke-linecap="butt"/>
        <line x1="20" y1="60" x2="100" y2="60" stroke-linecap="round"/>
        <line x1="20" y1="100" x2="100" y2="100" stroke-linecap="square"/></g>)~"),
     {120, 120}},
    {"stroke joins", svgOf(R"~(<g fill="none" stroke="maroon" stroke-width="10">
        <polyline points="10,40 30,10 50,40" stroke-linejoin="miter"/>
        <polyline points="60,40 80,10 100,40" stroke-linejoin="round"/>
        <polyline points="10,90 30,60 50,90" stroke-linejoin="bevel"/>
        <polyline points="60,90 70,60 80,90" stroke-linejoin="miter" stroke-miterlimit="1.5"/></g>)~"),
     {120, 120}},
    {"stroke dashes", svgOf(R"~(<circle cx="60" cy="60" r="40" fill="none" stroke="teal" stroke-width="8"
          stroke-dasharray="12 6 3 6" stroke-dashoffset="5"/>
        <path d="M10 110 H 110" stroke="black" stroke-width="4" stroke-dasharray="10,5"/>)~"),
     {120, 120}},
    {"linear gradient in box units", svgOf(R"~(<defs><linearGradient id="g" x2="1" y2="1" gradientTransform="rotate(20) scale(1 0.7)">
          <stop offset="0" stop-color="red"/><stop offset="0.5" stop-color="yellow" stop-opacity="0.5"/>
          <stop offset="1" stop-color="blue"/></linearGradient></defs>
        <rect x="5" y="30" width="110" height="50" fill="url(#g)"/>)~"),
     {120, 120}},
    {"linear gradient in user units", svgOf(R"~(<defs><linearGradient id="g" gradientUnits="userSpaceOnUse"
          x1="20" y1="20" x2="80" y2="20" gradientTransform="rotate(30 60 60) scale(1 1.5)">
          <stop offset="0" stop-color="#204080"/><stop offset="1" stop-color="#f0c000"/></linearGradient></defs>
        <rect x="0" y="0" width="120" height="120" fill="url(#g)"/>)~"),
     {120, 120}},
    {"radial gradient in box units", svgOf(R"~(<defs><radialGradient id="g" r="0.6">
          <stop offset="0" stop-color="white"/><stop offset="1" stop-color="purple"/></radialGradient></defs>
        <circle cx="60" cy="60" r="50" fill="url(#g)"/>)~"),
     {120, 120}},
    {"radial gradient in user units", svgOf(R"~(<defs><radialGradient id="g" gradientUnits="userSpaceOnUse"
          cx="40" cy="50" r="30" gradientTransform="translate(10 5) rotate(20) scale(1.2)">
          <stop offset="0" stop-color="orange"/><stop offset="1" stop-color="black" stop-opacity="0.2"/>
          </radialGradient></defs>
        <rect x="5" y="5" width="110" height="110" fill="url(#g)" stroke="url(#g)" stroke-width="6"/>)~"),
     {120, 120}},
    {"nested transforms", svgOf(R"~(<g transform="translate(60 60) rotate(25)">
          <g transform="scale(1.5 0.8) skewX(20)"><rect x="-20" y="-20" width="40" height="40" fill="olive"
            stroke="black" stroke-width="4"/></g>
          <g transform="translate(-40 -40) scale(0.5)"><circle r="20" fill="crimson"/></g></g>)~"),
     {120, 120}},
    {"opacity", svgOf(R"~(<rect x="10" y="10" width="60" height="60" fill="blue" opacity="0.5"/>
        <rect x="50" y="50" width="60" height="60" fill="red" fill-opacity="0.4" stroke="black"
          stroke-width="10" stroke-opacity="0.3"/>
        <g opacity="0.7"><circle cx="90" cy="30" r="20" fill="green"/></g>)~"),
     {120, 120}},
    {"text", svgOf(R"~(<text x="8" y="80" font-family="DejaVu Sans" font-weight="bold" font-size="60"
          fill="#303030">Ag</text>)~"),
     {120, 120}},
    {"use and defs", svgOf(R"~(<defs><g id="mark"><rect width="20" height="20" fill="darkcyan"/>
          <circle cx="20" cy="20" r="8" fill="gold"/></g></defs>
        <use xlink:href="#mark" x="10" y="10"/><use href="#mark" transform="translate(60 30) rotate(45)"/>
        <use xlink:href="#mark" x="20" y="80" transform="scale(1.2)"/>)~"),
     {120, 120}},
    {"polygons and fill rules", svgOf(R"~(<polygon points="60,5 90,110 5,40 115,40 30,110" fill="indigo"
          fill-rule="evenodd"/>
        <path d="M5 5 h40 v40 h-40 z M15 15 h20 v20 h-20 z" fill="tomato" fill-rule="nonzero"/>
        <path d="M75 75 h40 v40 h-40 z M85 85 v20 h20 v-20 z" fill="tomato"/>)~"),
     {120, 120}},
    {"view box met at the left", svgOf(R"~(<rect width="50" height="100" fill="sienna"/>
        <circle cx="25" cy="50" r="20" fill="wheat"/>)~",
                                       R"~(width="120" height="120" viewBox="0 0 50 100" )~"
                                       R"~(preserveAspectRatio="xMinYMid meet")~"),
     {120, 120}},
    {"view box sliced", svgOf(R"~(<rect width="50" height="100" fill="sienna"/>
        <circle cx="25" cy="50" r="20" fill="wheat"/>)~",
                              R"~(width="120" height="90" viewBox="0 0 50 100" preserveAspectRatio="xMidYMax slice")~"),
     {120, 90}},
    {"view box stretched", svgOf(R"~(<rect x="-5" y="-5" width="60" height="40" fill="sienna"/>
        <circle cx="25" cy="15" r="10" fill="wheat"/>)~",
                                 R"~(width="100" height="120" viewBox="-5 -5 60 40" preserveAspectRatio="none")~"),
     {100, 120}},
    {"sizes in millimetres", svgOf(R"~(<rect x="10" y="10" width="80" height="40" fill="darkgreen"/>)~",
                                   R"~(width="30mm" height="20mm")~"),
     {113, 76}},
    {"colours in every form", svgOf(R"~(<g color="#2a6">
        <rect x="0" y="0" width="40" height="40" fill="rgba(20, 120, 200, 0.6)" stroke="currentColor" stroke-width="6"/>
        <rect x="40" y="0" width="40" height="40" fill="hsl(300, 60%, 40%)"/>
        <rect x="80" y="0" width="40" height="40" fill="hsla(120 100% 25% / 50%)"/>
        <rect x="0" y="40" width="40" height="40" fill="#c4f8"/>
        <rect x="40" y="40" width="40" height="40" fill="#A0522D80"/>
        <rect x="80" y="40" width="40" height="40" fill="rgb(100% 50% 0%)"/>
        <rect x="0" y="80" width="40" height="40" fill="DarkSlateBlue"/>
        <rect x="40" y="80" width="40" height="40" fill="currentColor" fill-opacity="40%"/>
        <rect x="80" y="80" width="40" height="40" fill="transparent" stroke="rgba(0,0,0,.5)" stroke-width="4"/></g>)~"),
     {120, 120}},
    {"lengths in percent and units", svgOf(R"~(<rect x="10%" y="5%" width="50%" height="25%" fill="teal"/>
        <circle cx="75%" cy="60%" r="20%" fill="none" stroke="maroon" stroke-width="2%"/>
        <rect x="0.1in" y="2cm" width="30pt" height="3pc" fill="olive"/>
        <rect x="40mm" y="25mm" width="2em" height="1.5em" font-size="10" fill="navy"/>)~",
                                       R"~(width="120" height="100" viewBox="0 0 240 200")~"),
     {120, 100}},
    {"radial gradients without a radius and in percent", svgOf(R"~(<defs>
        <radialGradient id="a"><stop offset="0" stop-color="yellow"/><stop offset="1" stop-color="green"/></radialGradient>
        <radialGradient id="b" gradientUnits="userSpaceOnUse" cx="50%" cy="75%" r="20%">
          <stop offset="10%" stop-color="white"/><stop offset="100%" stop-color="blue"/></radialGradient></defs>
        <rect width="120" height="60" fill="url(#b)"/><circle cx="60" cy="60" r="30" fill="url(#a)"/>)~"),
     {120, 120}},
    {"symbols", svgOf(R"~(<defs><symbol id="s" viewBox="0 0 10 20"><rect width="10" height="20" fill="peru"/>
        <circle cx="5" cy="5" r="4" fill="indigo"/></symbol></defs>
        <use href="#s" x="5" y="5" width="50" height="50"/>
        <use href="#s" x="60" y="10" width="50" height="100" transform="rotate(5 60 60)"/>
        <use href="#s" x="5" y="60" width="50" height="50" style="fill:red"/>)~"),
     {120, 120}},
    {"path grammar", svgOf(R"~(<path d="M10,10h30v20H10z m40 0 l20-5 10 20-15 5z" fill="purple"/>
        <path d="M10 50 c10-10 20 10 30 0 s20 10 30 0 S100 40 110 50" fill="none" stroke="black" stroke-width="3"/>
        <path d="M10 70 q10-15 20 0 t20 0 20 0T90 70" fill="none" stroke="darkred" stroke-width="3"/>
        <path d="M10 110 L1e1 9.5e1 .2e2 90 30-.5e1 40 100 35 110 Z" fill="darkgreen"/>
        <path d="M60 100 Q70 80 80 100 T100 100 V115H60Z" fill="sienna" fill-rule="evenodd"/>)~"),
     {120, 120}},
    {"arcs", svgOf(R"~(<g fill="rgb(40,90,160)" fill-opacity="0.7" stroke="black" stroke-width="2">
        <path d="M10 30 A20 15 0 0 0 50 30 Z"/><path d="M60 30 A20 15 0 0 1 100 30 Z"/>
        <path d="M10 70 A20 15 30 1 0 50 70 Z"/><path d="M60 70 a20 15 -30 1 1 40 0z"/>
        <path d="M10 100 a1 1 0 00 20 0 a5 5 0 1115 0 a0 8 0 0 1 10 5 a30 30 0 0 1 0 0 z"/>
        <path d="M80 110 A2 2 0 0 1 110 110 A 200 100 45 0 1 90 90"/></g>)~"),
     {120, 120}},
    {"style sheet", svgOf(R"~(<style>
          rect { fill: gray } .warm, .hot { fill: orange; stroke: black } #special { fill: blue }
          rect.hot { stroke-width: 6 } g > rect { fill: lime } rect:hover { fill: pink } @media print { rect { fill: red } }
        </style>
        <rect x="5" y="5" width="30" height="30"/><rect class="warm" x="45" y="5" width="30" height="30"/>
        <rect class="hot" id="special" x="85" y="5" width="30" height="30"/>
        <g><rect class="warm" x="5" y="50" width="30" height="30" fill="green" style="fill: purple; stroke-width: 3"/></g>
        <circle class="hot" cx="80" cy="80" r="20"/>)~"),
     {120, 120}},
    {"inheritance display and visibility", svgOf(R"~(<g fill="crimson" stroke="navy" stroke-width="4"
          stroke-linejoin="round" fill-rule="evenodd" visibility="hidden">
          <rect x="10" y="10" width="40" height="40" visibility="visible"/><rect x="60" y="10" width="40" height="40"/>
          <g visibility="visible" stroke-dasharray="6 3"><circle cx="30" cy="80" r="20" stroke="inherit"/>
            <path d="M60 60 h50 v50 h-50 z M70 70 h30 v30 h-30 z"/></g>
          <g display="none" visibility="visible"><rect width="120" height="120"/></g>
          <rect style="display:none" visibility="visible" width="120" height="120"/></g>)~"),
     {120, 120}},
    {"text anchors and spans", svgOf(R"~(<g font-family="DejaVu Sans" font-size="16" fill="#202060">
        <text x="60" y="20" text-anchor="middle">Mid</text><text x="115" y="40" text-anchor="end">End</text>
        <text x="5" y="65" font-size="1.5em">A<tspan fill="red" font-weight="bold">B</tspan><tspan
          dy="-5" font-style="italic">c</tspan></text>
        <text x="5" y="100">  one  <tspan x="60" y="110" text-anchor="middle">two</tspan> </text></g>)~"),
     {120, 120}},
    {"miter limits", svgOf(R"~(<g fill="none" stroke="black" stroke-width="14">
        <polyline points="5,115 20,70 35,115" stroke-miterlimit="3"/>
        <polyline points="45,115 60,70 75,115" stroke-miterlimit="3.3"/>
        <polyline points="80,115 95,70 110,115"/>
        <polyline points="10,50 30,15 50,50" stroke-miterlimit="1.8"/>
        <polyline points="60,50 80,15 100,50" stroke-linejoin="miter-clip" stroke-miterlimit="2.1"/></g>)~"),
     {120, 120}},
    {"gradients that inherit", svgOf(R"~(<defs>
        <linearGradient id="base" gradientUnits="userSpaceOnUse" x1="0" x2="120" spreadMethod="pad">
          <stop offset="0.2" stop-color="red"/><stop offset="0.2" stop-color="gold"/>
          <stop offset="0.8" stop-color="blue" stop-opacity="0.4"/></linearGradient>
        <linearGradient id="tilted" href="#base" x2="60" y2="60"/>
        <radialGradient id="round" xlink:href="#base" cx="60" cy="90" r="25"/></defs>
        <rect width="120" height="50" fill="url(#tilted)"/><rect y="60" width="120" height="60" fill="url(#round)"/>)~"),
     {120, 120}},
    {"what is passed over and what stands in", svgOf(R"~(<defs><rect width="120" height="120"/>
          <linearGradient id="none"/><linearGradient id="one"><stop stop-color="#6a3"/></linearGradient></defs>
        <rect x="5" y="5" width="50" height="50" fill="url(#missing) darkorange" stroke="url(#missing)"/>
        <rect x="65" y="5" width="50" height="50" fill="url(#one)" stroke="url(#none) red" stroke-width="4"/>
        <unknown><rect width="120" height="120"/></unknown><title>not drawn</title>
        <switch><rect x="5" y="65" width="50" height="50" fill="navy" display="none"/>
          <circle cx="30" cy="90" r="20" fill="plum"/><rect width="120" height="120"/></switch>
        <a><rect x="65" y="65" width="50" height="50" rx="60" ry="10" fill="gray"/></a>
        <rect x="65" y="65" width="0" height="50"/><circle r="-4"/><ellipse cx="90" cy="90" ry="12" fill="gold"/>)~"),
     {120, 120}},
};

class SvgRecordFeature : public ::testing::TestWithParam<TFeature> {};

// Each feature is read into art, drawn by artImage at its own size, and compared with librsvg and
// with the raster's drawing of the same file.
TEST_P(SvgRecordFeature, DrawsAsLibrsvgAndTheRasterDo) {
  const TFeature& feature = GetParam();
  const TSvgArt art = readSvgArt(feature.Svg);
  // These are assertions, so a failed read stops the case before any image is drawn.
  ASSERT_EQ(art.Problem, QString());
  // Width and Height are compared as exact whole numbers. At the CSS 96 pixels per inch, 30mm is
  // 113.39 and 20mm is 75.59, and the expected 113 x 76 shows that sizes round to the nearest
  // pixel.
  ASSERT_EQ(QSizeF(art.Art.Width, art.Art.Height), QSizeF(feature.Size));
  ASSERT_FALSE(art.Art.IsEmpty());
  for (const TVectorShape& shape : art.Art.Shapes)
    EXPECT_TRUE(outlineIsPlain(shape.Outline));
  const QImage recorded = artImage(art.Art, feature.Size);
  const double fromLibrsvg = meanDifference(recorded, rsvgRendering(feature.Svg, feature.Size));
  // renderSvgPicture draws at the picture's own size, the same size artImage used.
  const double fromRaster = meanDifference(recorded, renderSvgPicture(feature.Svg).Image);
  // Measured: at most 0.71 from librsvg (dash ends and edges antialiased otherwise by cairo), 0.16
  // from the raster (its painter opacity rounded otherwise); a gradient interpolated premultiplied
  // costs 4, a colour misread 13, a group's opacity applied to the whole group 3.
  EXPECT_LT(fromLibrsvg, 1.0);
  EXPECT_LT(fromRaster, 0.5);
}

// gtest prints a parameter with this, so failures name the feature instead of dumping the struct's
// bytes.
void PrintTo(const TFeature& feature, std::ostream* os) { *os << feature.Name; }

// gtest test names take only letters, digits and underscores. These names hold only letters and
// spaces, so replacing spaces is enough: "view box sliced" becomes "view_box_sliced".
INSTANTIATE_TEST_SUITE_P(Features, SvgRecordFeature, ::testing::ValuesIn(Features),
                         [](const ::testing::TestParamInfo<TFeature>& info) {
                           QString name = QString::fromLatin1(info.param.Name);
                           name.replace(u' ', u'_');
                           return name.toStdString();
                         });

}  // namespace

namespace {

// What the recording refuses in files that the scan accepts.
TEST(SvgRecordRefusal, RefusesGradientsADrawableCannotHold) {
  // Three cases share this phrase.
  const char* ellipse = "a radial gradient stretched into an ellipse";
  // A box-units radial gradient on a 100 x 50 box becomes an ellipse and is refused, as are a
  // stretch and a skew. A 100 x 100.5 box is accepted, so small differences from square pass.
  // Rotation with a uniform scale is accepted even with a mirrored axis (-3, 3), since a circle
  // stays a circle.
  const struct {
    const char* Name;
    QByteArray Svg;
    const char* Problem;  // empty: accepted
  } cases[] = {
      {"radial in box units on a long shape",
       svgOf(R"~(<radialGradient id="g" r="0.5"><stop/><stop offset="1" stop-color="red"/></radialGradient><rect width="100" height="50" fill="url(#g)"/>)~"),
       ellipse},
      {"radial under a stretch", svgOf(R"~(<radialGradient id="g" gradientUnits="userSpaceOnUse" r="10"><stop/><stop offset="1" stop-color="red"/></radialGradient>
          <rect width="100" height="50" fill="url(#g)" transform="scale(2 1)"/>)~"),
       ellipse},
      {"radial under a skew", svgOf(R"~(<radialGradient id="g" gradientUnits="userSpaceOnUse" r="10"
          gradientTransform="skewX(30)"><stop/><stop offset="1" stop-color="red"/></radialGradient><rect width="100" height="50" fill="url(#g)"/>)~"),
       ellipse},
      {"radial in box units on a shape nearly square",
       svgOf(R"~(<radialGradient id="g" r="0.5"><stop/><stop offset="1" stop-color="red"/></radialGradient><rect width="100" height="100.5" fill="url(#g)"/>)~"),
       ""},
      {"radial under rotation and uniform scale",
       svgOf(R"~(<radialGradient id="g" r="0.5"><stop/><stop offset="1" stop-color="red"/></radialGradient><rect width="10" height="10" fill="url(#g)"
          transform="translate(60 60) rotate(33) scale(-3 3)"/>)~"),
       ""},
      {"a reflected gradient", svgOf(R"~(<linearGradient id="g" spreadMethod="reflect" x2="0.3"><stop/><stop offset="1" stop-color="red"/></linearGradient>
          <rect width="100" height="50" fill="url(#g)"/>)~"),
       "a gradient that repeats or reflects (spreadMethod)"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.Name);
    const TSvgArt art = readSvgArt(each.Svg);
    if (*each.Problem == 0) {
      EXPECT_EQ(art.Problem, QString());
      EXPECT_FALSE(art.Art.IsEmpty());
    } else {
      // A refusal starts with "The picture uses " followed by the phrase, and it leaves no art at
      // all.
      EXPECT_TRUE(art.Problem.startsWith(QStringLiteral("The picture uses ") + QString::fromUtf8(each.Problem)))
          << art.Problem.toStdString();
      EXPECT_TRUE(art.Art.IsEmpty());
    }
  }
}

// The engine's rules for what the SVG drawing never draws, checked against Qt's own painting of the same
// calls.
struct TPainting {
  const char* Name;
  // The same calls are recorded and painted directly, so Qt's own painting is the reference.
  std::function<void(QPainter&)> Paint;
};

QGradientStops someStops() {
  // The middle stop is partly transparent, so how alpha is interpolated shows in the result.
  return {{0, QColor(200, 30, 30)}, {0.4, QColor(250, 220, 40, 120)}, {1, QColor(30, 60, 200)}};
}

// A gradient as the SVG drawing makes them: colour and alpha interpolated apart.
QBrush gradientBrush(QGradient gradient, QGradient::CoordinateMode mode, const QTransform& transform) {
  gradient.setStops(someStops());
  gradient.setInterpolationMode(QGradient::ComponentInterpolation);
  gradient.setCoordinateMode(mode);
  QBrush brush(gradient);
  // The brush transform applies on top of the coordinate mode chosen above.
  brush.setTransform(transform);
  return brush;
}

void fillWith(QPainter& painter, const QBrush& brush) {
  // With no pen, only the brush shows. A rectangle and an ellipse give both straight and curved
  // edges to fill.
  painter.setPen(Qt::NoPen);
  painter.setBrush(brush);
  painter.drawRect(QRectF(10, 20, 60, 30));
  painter.drawEllipse(QRectF(5, 60, 40, 30));
}

// The paintings cover each gradient coordinate mode under a transform, pens under stretches, and
// Qt's other drawing calls (points, polygons, integer overloads, text, opacity). Each recording
// must match Qt's painting.
const TPainting Paintings[] = {
    {"logical gradient under a skew",
     [](QPainter& p) {
       p.translate(10, 5);
       p.shear(0.4, 0.1);
       fillWith(p, gradientBrush(QLinearGradient(0, 0, 40, 30), QGradient::LogicalMode, QTransform().rotate(20)));
     }},
    {"object mode gradient", [](QPainter& p) {
       p.scale(1.3, 1);
       fillWith(p, gradientBrush(QLinearGradient(0, 0, 1, 0.5), QGradient::ObjectMode,
                                 QTransform().rotate(30).scale(0.5, 1)));
     }},
    {"object bounding mode gradient", [](QPainter& p) {
       p.translate(5, 0);
       fillWith(p, gradientBrush(QLinearGradient(0.1, 0, 0.9, 1), QGradient::ObjectBoundingMode,
                                 QTransform().translate(10, 0)));
     }},
    {"stretch to device gradient", [](QPainter& p) {
       p.scale(0.9, 1.1);
       fillWith(p, gradientBrush(QLinearGradient(0, 0, 1, 1), QGradient::StretchToDeviceMode,
                                 QTransform().translate(5, 5)));
     }},
    {"radial gradient under rotation", [](QPainter& p) {
       p.translate(50, 50);
       p.rotate(40);
       p.scale(-1.5, 1.5);
       fillWith(p, gradientBrush(QRadialGradient(QPointF(20, 30), 25), QGradient::LogicalMode, QTransform()));
     }},
    {"cosmetic pens", [](QPainter& p) {
       p.scale(4, 2);
       p.setBrush(Qt::NoBrush);
       // In Qt a pen of width 0 is cosmetic: one device pixel wide whatever the scale.
       p.setPen(QPen(Qt::darkBlue, 0));
       p.drawEllipse(QRectF(2, 4, 15, 20));
       QPen dashed(QColor(0, 120, 0), 3, Qt::DashLine, Qt::FlatCap);
       // A cosmetic pen keeps its 3 pixels under scale(4, 2), so the recording must not stretch
       // it.
       dashed.setCosmetic(true);
       p.setPen(dashed);
       p.drawLine(QLineF(1, 40, 22, 45));
     }},
    {"a pen under a stretch", [](QPainter& p) {
       // Unlike the cosmetic case, this pen is stretched with the scale, so its stroke is three
       // times as wide across x as across y.
       p.scale(3, 1);
       p.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
       p.drawLine(QLineF(5, 10, 25, 80));
       p.setPen(QPen(Qt::red, 4, Qt::DashDotLine, Qt::SquareCap, Qt::BevelJoin));
       p.drawRect(QRectF(3, 30, 20, 30));
     }},
    {"points", [](QPainter& p) {
       // Qt draws a wide pen's point with the pen's cap: a disc with a round cap, a square with a
       // square cap.
       p.setPen(QPen(Qt::magenta, 12, Qt::SolidLine, Qt::RoundCap));
       p.drawPoint(QPointF(20, 20));
       p.setPen(QPen(Qt::darkCyan, 12, Qt::SolidLine, Qt::SquareCap));
       const QPoint points[] = {{50, 50}, {80, 20}};
       p.drawPoints(points, 2);
     }},
    {"polygons and polylines", [](QPainter& p) {
       const QPointF star[] = {{50, 5}, {75, 90}, {5, 35}, {95, 35}, {25, 90}};
       p.setBrush(QColor(80, 0, 120));
       p.setPen(QPen(Qt::black, 2));
       p.drawPolygon(star, 5, Qt::OddEvenFill);
       p.translate(0, 5);
       p.setBrush(QColor(0, 120, 80, 100));
       p.drawPolygon(star, 5, Qt::WindingFill);
       p.setPen(QPen(Qt::blue, 3));
       // Four of the five points, left open, since a polyline does not close.
       p.drawPolyline(star, 4);
       const QPoint square[] = {{2, 2}, {20, 2}, {20, 20}, {2, 20}};
       // The integer QPoint overload of drawConvexPolygon.
       p.drawConvexPolygon(square, 4);
     }},
    {"integer shapes and lines", [](QPainter& p) {
       p.setBrush(Qt::yellow);
       p.setPen(QPen(Qt::darkGreen, 3));
       const QRect rects[] = {{5, 5, 30, 20}, {50, 50, 20, 40}};
       p.drawRects(rects, 2);
       p.drawEllipse(QRect(40, 5, 50, 30));
       const QLine lines[] = {{0, 99, 99, 0}, {0, 0, 99, 99}};
       p.drawLines(lines, 2);
     }},
    {"text", [](QPainter& p) {
       QFont font(QStringLiteral("DejaVu Sans"));
       font.setPixelSize(70);
       p.setFont(font);
       p.setPen(QColor(20, 20, 90));
       p.rotate(10);
       p.drawText(QPointF(5, 60), QStringLiteral("Qg"));
     }},
    {"opacity", [](QPainter& p) {
       // Painter opacity multiplies with the brush's own alpha of 200.
       p.setOpacity(0.4);
       p.setPen(QPen(Qt::black, 5));
       p.setBrush(QColor(250, 0, 0, 200));
       p.drawRect(QRectF(10, 10, 70, 70));
     }},
    {"a clip that holds the device", [](QPainter& p) {
       // This clip holds the whole 100 x 100 device, so it cuts nothing and is accepted. The "a
       // clip" case below, which cuts the shape, is refused.
       p.setClipRect(QRectF(-10, -10, 200, 200));
       p.setBrush(Qt::darkRed);
       p.drawEllipse(QRectF(10, 10, 80, 60));
     }},
};

class SvgRecordPainting : public ::testing::TestWithParam<TPainting> {};

TEST_P(SvgRecordPainting, RecordsWhatQtPaints) {
  const QSize size(100, 100);
  // recordPainting runs the calls on a painter of this size and returns them as art.
  const TSvgArt art = recordPainting(size, GetParam().Paint);
  ASSERT_EQ(art.Problem, QString());
  ASSERT_FALSE(art.Art.IsEmpty());
  for (const TVectorShape& shape : art.Art.Shapes)
    EXPECT_TRUE(outlineIsPlain(shape.Outline));
  QImage painted(size, QImage::Format_ARGB32_Premultiplied);
  painted.fill(Qt::transparent);
  {
    QPainter painter(&painted);
    painter.setRenderHint(QPainter::Antialiasing);
    GetParam().Paint(painter);
  }
  // Measured: 0.52 for the stretch-to-device gradient (every pixel a level apart), under 0.25 for
  // the others (antialiasing of curved edges); a misplaced gradient or stroke costs several levels.
  EXPECT_LT(meanDifference(artImage(art.Art, size), painted), 0.75);
}

void PrintTo(const TPainting& painting, std::ostream* os) { *os << painting.Name; }

INSTANTIATE_TEST_SUITE_P(Calls, SvgRecordPainting, ::testing::ValuesIn(Paintings),
                         [](const ::testing::TestParamInfo<TPainting>& info) {
                           std::string name;
                           for (const char* c = info.param.Name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

TEST(SvgRecordPainting, RefusesWhatShapesCannotHoldAndRecordsNothingAfter) {
  const QRectF box(10, 10, 50, 50);
  // Builds a painting that fills the box with the given brush.
  const auto drawn = [box](const QBrush& brush) {
    return [box, brush](QPainter& p) {
      p.setBrush(brush);
      p.drawRect(box);
    };
  };
  // The focal point (25, 30) lies 5 to the left of the centre (30, 30).
  QRadialGradient focal(QPointF(30, 30), 20, QPointF(25, 30));
  QLinearGradient repeated(0, 0, 10, 0);
  repeated.setSpread(QGradient::RepeatSpread);
  QImage tile(4, 4, QImage::Format_ARGB32_Premultiplied);
  tile.fill(Qt::red);
  const struct {
    const char* Name;
    std::function<void(QPainter&)> Paint;
    const char* Problem;
  } cases[] = {
      {"an image", [&tile](QPainter& p) { p.drawImage(QPointF(0, 0), tile); }, "an image (a raster picture)"},
      {"a pixmap", [&tile](QPainter& p) { p.drawPixmap(QPointF(0, 0), QPixmap::fromImage(tile)); }, "an image"},
      {"a clip", [box](QPainter& p) {
         // This clip cuts the device, unlike the one in the paintings above.
         p.setClipRect(QRectF(0, 0, 50, 50));
         p.drawRect(box);
       }, "a clip"},
      {"a blend mode", [box](QPainter& p) {
         p.setCompositionMode(QPainter::CompositionMode_Multiply);
         p.drawRect(box);
       }, "a blend mode"},
      {"a perspective", [box](QPainter& p) {
         // A nonzero third entry in the first row makes the transform projective.
         p.setTransform(QTransform(1, 0, 0.001, 0, 1, 0, 0, 0, 1));
         p.drawRect(box);
       }, "a perspective transform"},
      {"a conical gradient", drawn(QConicalGradient(QPointF(30, 30), 0)), "a conical gradient"},
      {"a texture", drawn(QBrush(tile)), "a pattern fill"},
      {"a hatch", drawn(QBrush(Qt::black, Qt::DiagCrossPattern)), "a hatched fill"},
      {"a focal point", drawn(focal), "a radial gradient whose focal point is not its centre"},
      {"a repeating gradient", drawn(repeated), "a gradient that repeats or reflects"},
      {"a far coordinate", [](QPainter& p) { p.drawRect(QRectF(10, 10, 2e6, 5)); },
       "The picture has shapes more than 1000000 pixels away from it."},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.Name);
    // A blue square before and a green square after each refused call check both halves of the
    // rule. A refusal discards what was already recorded, and nothing drawn after it is kept.
    const TSvgArt art = recordPainting(QSize(100, 100), [&each](QPainter& p) {
      p.setBrush(Qt::blue);
      p.drawRect(QRectF(0, 0, 5, 5));
      each.Paint(p);
      p.setBrush(Qt::green);
      p.drawRect(QRectF(0, 0, 5, 5));
    });
    EXPECT_TRUE(art.Problem.contains(QString::fromUtf8(each.Problem))) << art.Problem.toStdString();
    EXPECT_TRUE(art.Art.IsEmpty());
  }
}

// Only the two degenerate gradients should remain. Both become solid fills of someStops' last
// stop, (30, 60, 200).
TEST(SvgRecordPainting, LeavesOutWhatShowsNothingAndFillsDegenerateGradientsWithTheirLastStop) {
  // Start and end are the same point, so the gradient has no direction.
  QLinearGradient point(20, 20, 20, 20);
  point.setStops(someStops());
  // A radial gradient with a radius of 0.
  QRadialGradient dot(QPointF(20, 20), 0);
  dot.setStops(someStops());
  // Box units on a stroked horizontal line have a box with no height, so this stroke is left out.
  QLinearGradient boxed(0, 0, 1, 0);
  boxed.setCoordinateMode(QGradient::ObjectMode);
  const TSvgArt art = recordPainting(QSize(100, 100), [&](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Entirely outside the 100 x 100 device.
    p.drawRect(QRectF(150, 10, 20, 20));  // outside
    p.setBrush(QColor(0, 0, 0, 0));
    p.drawRect(QRectF(10, 10, 20, 20));  // transparent
    p.setBrush(Qt::black);
    p.setOpacity(0);
    p.drawRect(QRectF(10, 10, 20, 20));  // no opacity
    p.setOpacity(1);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(boxed), 4));
    p.drawLine(QLineF(10, 50, 90, 50));  // box units on a line without height
    p.setPen(Qt::NoPen);
    p.setBrush(point);
    p.drawRect(QRectF(10, 10, 20, 20));
    p.setBrush(dot);
    p.drawRect(QRectF(40, 10, 20, 20));
  });
  ASSERT_EQ(art.Problem, QString());
  ASSERT_EQ(art.Art.Shapes.size(), 2u);
  for (const TVectorShape& shape : art.Art.Shapes) {
    EXPECT_EQ(shape.Paint.Kind, TVectorPaint::TKind::Solid);
    EXPECT_EQ(shape.Paint.Color, QColor(30, 60, 200));
  }
}

TEST(SvgRecordPainting, RefusesOutlinesOverTheElementLimit) {
  QPainterPath path;
  // Between i and i + 1 both coordinates change, so consecutive points always differ. The loop
  // adds MaxRecordedElements / 2 + 1 lines, so one drawing stays within the limit and two together
  // pass it.
  for (qint64 i = 0; i <= MaxRecordedElements / 2; ++i)
    path.lineTo(QPointF(double(i % 100), double(i % 97)));
  const TSvgArt within = recordPainting(QSize(100, 100), [&path](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(path);
  });
  EXPECT_EQ(within.Problem, QString());
  const TSvgArt over = recordPainting(QSize(100, 100), [&path](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(path);
    p.drawPath(path);
  });
  EXPECT_EQ(over.Problem, QStringLiteral("The picture is too complex: its outlines have more than 4000000 points."));
}

}  // namespace

namespace {

// A stroke that does not scale keeps its width in the picture's pixels, whatever the transform
// and whatever size the raster draws the picture at: as the same stroke drawn without a transform.
TEST(SvgDrawing, DrawsAStrokeThatDoesNotScaleInThePicturesPixels) {
  // scale(4, 2) maps the rectangle to (12, 6, 80, 40), which is the plain rectangle below. The
  // stroke that does not scale keeps 3 pixels, as the plain one does.
  const QByteArray svg = svgOf(R"~(<g transform="scale(4 2)"><rect x="3" y="3" width="20" height="20"
      fill="khaki" stroke="black" stroke-width="3" vector-effect="non-scaling-stroke"/></g>)~");
  const QByteArray plain = svgOf(R"~(<rect x="12" y="6" width="80" height="40" fill="khaki" stroke="black"
      stroke-width="3"/>)~");
  const TSvgArt art = readSvgArt(svg);
  ASSERT_EQ(art.Problem, QString());
  // Measured: 0.03; a stroke scaled by the transform costs 8.
  EXPECT_LT(meanDifference(artImage(art.Art, QSize(120, 120)), rsvgRendering(plain, QSize(120, 120))), 0.5);
  // The whole 120 x 120 picture is drawn at twice the size. The stroke grows with the output, like
  // everything else, to match librsvg's 240 x 240 rendering of the plain file, but it does not
  // grow with the element's transform.
  const TSvgImage twice = renderSvgPart(svg, QRectF(0, 0, 120, 120), QSize(240, 240));
  EXPECT_LT(meanDifference(twice.Image, rsvgRendering(plain, QSize(240, 240))), 0.5);
}

// A style sheet whose rules would be looked at for every element beyond the limit refuses the
// picture at once rather than taking long.
TEST(SvgDrawing, RefusesAStyleSheetThatWouldTakeTooLong) {
  // Each rule needs classes a and zN, and no element has a z class, so every rule is looked at and
  // none applies. 2000 rules over 2500 elements is 5000000 lookings, above the 4000000 in the
  // message. About a third of the rules gives roughly 1.7 million, within the limit.
  QByteArray rules, shapes;
  for (int i = 0; i < 2000; ++i)
    rules += ".a.z" + QByteArray::number(i) + "{fill:red}";
  for (int i = 0; i < 2500; ++i)
    shapes += R"~(<rect class="a" width="1" height="1"/>)~";
  const TSvgArt slow = readSvgArt(svgOf(("<style>" + rules + "</style>" + shapes).constData()));
  EXPECT_EQ(slow.Problem, QStringLiteral("The picture's style sheet is too large for the picture: its rules would "
                                         "be looked at more than 4000000 times."));
  const TSvgArt within = readSvgArt(svgOf(("<style>" + rules.left(rules.size() / 3) + "</style>" + shapes).constData()));
  EXPECT_EQ(within.Problem, QString());
  // The shorter style sheet is accepted and the rectangles are still recorded.
  EXPECT_FALSE(within.Art.IsEmpty());
}

}  // namespace
