// The recording of Qt Svg's drawing: each feature's art, drawn with drawArt, against librsvg's
// rendering of the same file (a renderer that is not Qt Svg) and against Qt Svg's own; what the
// recording refuses; and the engine's rules for what Qt Svg never draws.
#include "vector/SvgRaster.h"
#include "vector/SvgRecord.h"

#include "SvgTestSupport.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <gtest/gtest.h>

namespace {

struct TFeature {
  const char* Name;
  QByteArray Svg;
  QSize Size;  // the picture's size by the size rule
};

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
    {"linear gradient in box units", svgOf(R"~(<defs><linearGradient id="g" x2="1" y2="1">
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
};

class SvgRecordFeature : public ::testing::TestWithParam<TFeature> {};

TEST_P(SvgRecordFeature, DrawsAsLibrsvgAndQtSvgDo) {
  const TFeature& feature = GetParam();
  const TSvgArt art = readSvgArt(feature.Svg);
  ASSERT_EQ(art.Problem, QString());
  ASSERT_EQ(QSizeF(art.Art.Width, art.Art.Height), QSizeF(feature.Size));
  ASSERT_FALSE(art.Art.IsEmpty());
  for (const TVectorShape& shape : art.Art.Shapes)
    EXPECT_TRUE(outlineIsPlain(shape.Outline));
  const QImage recorded = artImage(art.Art, feature.Size);
  const double fromLibrsvg = meanDifference(recorded, rsvgRendering(feature.Svg, feature.Size));
  const double fromQtSvg = meanDifference(recorded, renderSvgPicture(feature.Svg).Image);
  std::printf("%-32s librsvg %.3f  qt %.3f\n", feature.Name, fromLibrsvg, fromQtSvg);
  EXPECT_LT(fromLibrsvg, 2.0);
  EXPECT_LT(fromQtSvg, 0.5);
}

void PrintTo(const TFeature& feature, std::ostream* os) { *os << feature.Name; }

INSTANTIATE_TEST_SUITE_P(Features, SvgRecordFeature, ::testing::ValuesIn(Features),
                         [](const ::testing::TestParamInfo<TFeature>& info) {
                           QString name = QString::fromLatin1(info.param.Name);
                           name.replace(u' ', u'_');
                           return name.toStdString();
                         });

}  // namespace
