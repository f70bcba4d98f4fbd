// The scan of SVG files before they are drawn (what it accepts, what it refuses and why, its
// limits) and the size rule.
#include "vector/SvgRecord.h"
#include "vector/SvgScan.h"

#include "SvgTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// One case of the parameterised scan test; the same bytes in Svg go both to scanSvg and, when the
// case is a refusal, to readSvgArt.
struct TScanCase {
  const char* Name;
  QByteArray Svg;
  const char* Problem;  // a part of the expected message; empty: accepted
};

// Turns every character that is not a letter or digit into '_', because gtest takes only such
// names for parameter instances; "a cut file" becomes "a_cut_file". The cast to unsigned char
// keeps bytes above 127 from reaching std::isalnum as negative values. Names in ScanCases must
// stay distinct after this mapping, or gtest rejects the instantiation.
std::string caseName(const char* name) {
  std::string text;
  for (const char* c = name; *c; ++c)
    text += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return text;
}

// Accepted cases expect an empty Problem and a non-empty size; refused cases give a piece of the
// message, often with the line number the scan reports. "a cut file" keeps the first 60 bytes of
// svgOf's output, which ends inside the root's start tag because that tag alone is longer.
const TScanCase ScanCases[] = {
    // Accepted.
    {"plain shapes", svgOf(R"~(<rect width="10" height="10" fill="#abc"/><circle r="4" fill="rgb(1,2,3)"/>)~"), ""},
    {"no namespace, comments and instructions",
     R"~(<?xml version="1.0"?><!-- made by hand --><?editor x?><svg width="5" height="5"><rect/></svg>)~", ""},
    {"the entities of XML", svgOf(R"~(<text>&amp;&lt;&#65;&#x42;</text>)~"), ""},
    {"references inside the file", svgOf(R"~(<defs><linearGradient id="g"/><g id="a"><rect/></g></defs>
        <use xlink:href="#a"/><use href=" #a "/><rect fill="url(#g)" style="stroke:url('#g')"/>
        <style>rect { fill: url("#g") }</style>)~"),
     ""},
    {"definitions nothing refers to", svgOf(R"~(<defs><clipPath id="c"><rect/></clipPath><mask id="m"/>
        <filter id="f"/><marker id="k"/><pattern id="p"/><symbol id="s"/>
        <radialGradient id="r" fx="0.1"/><filter id="blur" x="-50%" width="200%"><feGaussianBlur/></filter>
        </defs><rect/>)~"),
     ""},
    {"properties that are none", svgOf(R"~(<rect clip-path="none" filter="none" mask="inherit"
        style="marker-end: none !important; mix-blend-mode: normal"/>)~"),
     ""},
    {"a focal point at the centre", svgOf(R"~(<radialGradient id="g" cx="0.3" r="0.5" fx="0.30" fy=".5" fr="0"/>
        <radialGradient id="u" gradientUnits="userSpaceOnUse" cx="40" cy="40" r="9" fx="40px"/>
        <rect fill="url(#g)" stroke="url(#u)"/>)~"),
     ""},
    {"a colour-like reference", svgOf(R"~(<linearGradient id="abcd"/><rect fill="url(#abcd)"/>)~"), ""},
    {"a hyperlink inside the file", svgOf(R"~(<a href="#top"><rect id="top"/></a>)~"), ""},
    {"colours of every CSS form", svgOf(R"~(<rect fill="rgba(20,120,200,0.6)" stroke="#1234"/>
        <stop stop-color="#11223344"/><rect style="stroke: hsl(120, 50%, 50%); fill: rgb(10% 20% 30% / 0.5)"/>)~"),
     ""},
    {"lengths in percent", svgOf(R"~(<rect width="100%" height="50%" stroke-width="1%"/>
        <radialGradient id="g" r="50%"><stop/></radialGradient><rect fill="url(#g)"/>)~"),
     ""},
    {"a radial gradient without its radius",
     svgOf(R"~(<radialGradient id="g"><stop/></radialGradient><rect fill="url(#g)"/>)~"), ""},
    {"a used symbol", svgOf(R"~(<symbol id="s"><rect/></symbol><use href="#s"/>)~"), ""},

    // Not an SVG picture.
    {"no XML", "just text", "not well-formed XML"},
    {"a cut file", svgOf("<rect").left(60), "not well-formed XML"},
    {"an empty file", "", "not well-formed XML"},
    {"another root", "<html><svg/></html>", "root element is <html>, not <svg>"},
    {"a root in another namespace", R"~(<svg xmlns="http://www.w3.org/1999/xhtml"/>)~", "root element"},

    // Document types and entities.
    {"a DOCTYPE", R"~(<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN"
        "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd"><svg/>)~",
     "document type declaration (<!DOCTYPE>"},
    {"entities that multiply", R"~(<!DOCTYPE svg [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;">]>
        <svg><text>&b;&b;&b;</text></svg>)~",
     "document type declaration"},
    {"an undeclared entity", svgOf(R"~(<text>&nbsp;</text>)~"), "the entity &nbsp; (line 1)"},

    // References outside the file.
    {"a use of another file", svgOf(R"~(<use xlink:href="other.svg#a"/>)~"),
     R"~(another file or address, "other.svg#a" (line 1))~"},
    {"a hyperlink to an address", svgOf(R"~(<a href="https://example.org/"><rect/></a>)~"), "another file or address"},
    {"a fill from another file", svgOf(R"~(<rect fill="url(http://example.org/g.svg#g)"/>)~"), "another file"},
    {"a style attribute's url", svgOf(R"~(<rect style="fill: url( 'paints.svg#g' )"/>)~"), "another file"},
    {"a style element's url", svgOf("<style>\nrect { fill: url(\"paints.svg#g\") }\n</style><rect/>"),
     "another file or address, \"paints.svg#g\" (line 3)"},
    {"a style element's import", svgOf(R"~(<style><![CDATA[@import "more.css";]]></style>)~"), "@import"},
    {"a style sheet instruction", QByteArray(R"~(<?xml-stylesheet href="a.css" type="text/css"?>)~") + svgOf(""),
     "xml-stylesheet"},
    {"a data URI", svgOf(R"~(<use href="data:image/svg+xml;base64,PHN2Zy8+"/>)~"), "embedded picture (a data: URI"},
    {"a data URI in a fill", svgOf(R"~(<rect fill="url(data:image/png;base64,AAAA)"/>)~"), "data: URI"},

    // What a drawable has no form for.
    {"an image", svgOf(R"~(<image width="5" height="5" href="#x"/>)~"), "an embedded image (<image>)"},
    {"foreign content", svgOf(R"~(<foreignObject><p xmlns="http://www.w3.org/1999/xhtml"/></foreignObject>)~"),
     "foreign content (<foreignObject>)"},
    {"an image in another namespace", svgOf(R"~(<x:image xmlns:x="urn:x"/>)~"), "<image>"},
    {"a clip path", svgOf(R"~(<clipPath id="c"><rect/></clipPath><rect clip-path="url(#c)"/>)~"),
     "a clipping path (clip-path) (line 1), which an Android vector drawable cannot hold"},
    {"a mask", svgOf(R"~(<rect mask="url(#m)"/>)~"), "a mask (mask)"},
    {"a filter in a style", svgOf(R"~(<rect style="opacity:1;filter:blur(2px)"/>)~"), "a filter (filter)"},
    {"a filter in a style element", svgOf(R"~(<style>/* soft */ .a { FILTER : url(#f) }</style>)~"),
     "a filter (filter)"},
    {"a marker", svgOf(R"~(<path d="M0 0 L5 5" marker-end="url(#k)"/>)~"), "a marker (marker-end)"},
    {"a blend mode", svgOf(R"~(<g style="mix-blend-mode: multiply"/>)~"), "a blend mode (mix-blend-mode)"},
    {"a pattern fill", svgOf(R"~(<pattern id="p" width="2" height="2"/><rect fill="url(#p)"/>)~"),
     "a pattern fill (<pattern>)"},
    {"a focal point", svgOf(R"~(<radialGradient id="g" r="1" fx="0.2"/><circle fill="url(#g)"/>)~"),
     "focal point is not its centre (fx, fy)"},
    {"an inherited focal point", svgOf(R"~(<radialGradient id="g" r="1" fy="0.1"/><radialGradient id="h" r="1" href="#g"/>
        <circle fill="url(#h)"/>)~"),
     "focal point"},
    {"a focal radius", svgOf(R"~(<radialGradient id="g" r="1" fr="0.1"/><circle fill="url(#g)"/>)~"), "focal radius (fr)"},
    {"a colour this program cannot read", svgOf(R"~(<rect fill="lab(50% 40 59)"/>)~"),
     R"~(the colour "lab(50% 40 59)" (line 1) in a form this program cannot read)~"},
    {"a colour function in a style", svgOf(R"~(<rect style="stroke: hwb(120 10% 20%)"/>)~"), "the colour \"hwb("},

    // What this program cannot draw.
    {"a nested picture", svgOf(R"~(<svg x="5" viewBox="0 0 1 1"><rect/></svg>)~"), "a nested <svg>"},
    {"a size that is no length", svgOf("<rect/>", R"~(width="wide")~"), "width \"wide\" is not a length"},
};

// An empty fixture that only carries the parameter type for TEST_P.
class SvgScanCase : public ::testing::TestWithParam<TScanCase> {};

// An accepted file must come back with no problem and a size; a refused one must name the expected
// text and have an empty size. A refused file is also read by readSvgArt, whose Problem must equal
// the scan's word for word, so both report one reason.
TEST_P(SvgScanCase, AcceptsOrRefusesNamingWhatItFound) {
  const TScanCase& scanCase = GetParam();
  const TSvgScan scan = scanSvg(scanCase.Svg);
  // An empty C string marks an accepted case; the first byte is tested instead of comparing with
  // "".
  if (*scanCase.Problem == 0) {
    EXPECT_EQ(scan.Problem, QString());
    EXPECT_FALSE(scan.Size.isEmpty());
  } else {
    // The actual message is streamed after the check, so a failing case shows what the scan said.
    EXPECT_TRUE(scan.Problem.contains(QString::fromUtf8(scanCase.Problem))) << scan.Problem.toStdString();
    EXPECT_TRUE(scan.Size.isEmpty());
    // The recording never draws a refused file and gives the same reason.
    EXPECT_EQ(readSvgArt(scanCase.Svg).Problem, scan.Problem);
  }
}

// gtest reports a failing parameter with this, showing the case's name instead of a byte dump of
// the struct.
void PrintTo(const TScanCase& scanCase, std::ostream* os) { *os << scanCase.Name; }

// Each instance is named from its case's Name through caseName.
INSTANTIATE_TEST_SUITE_P(Files, SvgScanCase, ::testing::ValuesIn(ScanCases),
                         [](const auto& info) { return caseName(info.param.Name); });

// Files made large in each way the scan measures, just over and just within each limit.
QByteArray nested(int depth) {
  // The root svg is one level, so depth - 1 groups inside it make depth levels in all; nested(3)
  // gives svg > g > g. This lets nested(MaxSvgDepth) sit exactly at the limit and one more go over
  // it.
  return svgOf((QByteArray("<g>").repeated(depth - 1) + QByteArray("</g>").repeated(depth - 1)).constData());
}

// The root counts as an element, so count - 1 rects make count elements in all.
QByteArray manyElements(int count) { return svgOf(QByteArray("<rect/>").repeated(count - 1).constData()); }

// Each level uses the one below ten times: 10^levels elements drawn from a few lines.
QByteArray multipliedByUse(int levels) {
  // l0 is one rect, and level n is a group holding ten uses of level n - 1, so level n expands to
  // 10^n rects. multipliedByUse(4) draws 10,000, within the 200000 in the expected message;
  // multipliedByUse(9) would draw a billion.
  QByteArray body = R"~(<defs><rect id="l0" width="1" height="1"/>)~";
  for (int level = 1; level <= levels; ++level) {
    body += QByteArray("<g id=\"l") + QByteArray::number(level) + "\">";
    for (int copy = 0; copy < 10; ++copy)
      body += QByteArray("<use href=\"#l") + QByteArray::number(level - 1) + "\"/>";
    body += "</g>";
  }
  // The final use outside defs is what makes the tower drawn at all; everything above it sits in
  // defs.
  body += QByteArray("</defs><use href=\"#l") + QByteArray::number(levels) + "\"/>";
  return svgOf(body.constData());
}

// A chain of uses, each copying the next: as deep as it is long once expanded.
QByteArray chainOfUses(int length) {
  QByteArray body;
  // Group c_i holds only a use of c_(i+1), so expanding c0 nests every later link inside the one
  // before. The expectations need more than one level per link: 40 links must pass 64 deep while
  // 30 must not.
  for (int i = 0; i < length; ++i)
    body += QByteArray("<g id=\"c") + QByteArray::number(i) + "\"><use href=\"#c" + QByteArray::number(i + 1) +
            "\"/></g>";
  // The last id is a plain rect, so the chain ends and the final use has something to copy.
  body += QByteArray("<rect id=\"c") + QByteArray::number(length) + "\"/>";
  return svgOf(body.constData());
}

TEST(SvgScanLimits, RefusesFilesOverEachLimitAndTakesThoseWithin) {
  // Only the root's start tag, up to the first '>', which ends it in svgOf's output.
  const QByteArray header = svgOf("").left(svgOf("").indexOf('>') + 1);
  const auto fileOf = [&header](qint64 size) {
    // Pads a comment so the file has exactly size bytes: the header, then the 13 fixed bytes of
    // "<!--" and "--></svg>", then x's for the rest. The expected text below shows MaxSvgFileBytes
    // is 8388608.
    return header + "<!--" + QByteArray(size - header.size() - 13, 'x') + "--></svg>";
  };
  // Each limit is tested one step on both sides of it, and every kind of reference loop must be
  // refused. That includes the case where id "a" is given to both a rect and a group whose use
  // points at "a".
  const struct {
    const char* Name;
    QByteArray Svg;
    const char* Problem;
  } cases[] = {
      {"a file within the size", fileOf(MaxSvgFileBytes), ""},
      {"a file over the size", fileOf(MaxSvgFileBytes + 1), "The file has 8388609 bytes, more than the 8 MB"},
      {"elements within the count", manyElements(MaxSvgElements), ""},
      {"elements over the count", manyElements(MaxSvgElements + 1), "more than 50000 elements"},
      {"nesting within the depth", nested(MaxSvgDepth), ""},
      {"nesting over the depth", nested(MaxSvgDepth + 1), "nested more than 64 deep (line 1)"},
      {"uses that multiply within the limit", multipliedByUse(4), ""},
      {"uses that multiply beyond it", multipliedByUse(9), "draws more than 200000 elements"},
      {"a chain of uses within the depth", chainOfUses(30), ""},
      {"a chain of uses beyond it", chainOfUses(40), "more than 64 deep once"},
      {"a use inside what it copies", svgOf(R"~(<g id="a"><rect/><use href="#a"/></g>)~"), "refers to itself"},
      {"uses that copy each other", svgOf(R"~(<g id="a"><use href="#b"/></g><g id="b"><use href="#a"/></g>)~"),
       "refers to itself"},
      {"a use of the root", R"~(<svg id="r" xmlns="http://www.w3.org/2000/svg"><use href="#r"/></svg>)~",
       "refers to itself"},
      {"gradients that inherit from each other",
       svgOf(R"~(<linearGradient id="a" href="#b"/><linearGradient id="b" href="#a"/><rect fill="url(#a)"/>)~"),
       "refers to itself"},
      {"a gradient that inherits from itself", svgOf(R"~(<linearGradient id="a" href="#a"/>)~"), "refers to itself"},
      {"a loop through a twice-used id",
       svgOf(R"~(<rect id="a"/><g id="a"><use href="#a"/></g><use href="#a"/>)~"), "refers to itself"},
  };
  for (const auto& each : cases) {
    // The cases have no parameter names, so the trace names the failing one.
    SCOPED_TRACE(each.Name);
    const QString problem = scanSvg(each.Svg).Problem;
    if (*each.Problem == 0)
      EXPECT_EQ(problem, QString());
    else
      EXPECT_TRUE(problem.contains(QString::fromUtf8(each.Problem))) << problem.toStdString();
  }
}

// The size rule: the picture's size and where the view box's corners land on it.
struct TSizeCase {
  // Width, Height, ViewBox and Aspect are the raw texts of the root's width, height, viewBox and
  // preserveAspectRatio; an empty text stands for a missing attribute.
  const char* Width;
  const char* Height;
  const char* ViewBox;
  const char* Aspect;
  // The expected picture size in whole pixels.
  QSize Size;
  QPointF TopLeft;      // the view box's (or the sized area's) top-left corner on the picture
  QPointF BottomRight;  // and its bottom-right corner
};

// Lengths go to pixels at 96 per inch: "2in" gives 192, 72pt and 6pc each give 96, 10mm and 40Q
// give 37.8, which rounds to 38. Sizes round to the nearest pixel (100.5 to 101, 20.49 to 20) but
// never below 1. A missing side takes the view box's ratio (48 with 24 by 12 gives 24), or else
// copies the other side. Percent falls back to the view box, and em, ex or nothing at all give
// 1024 square. Larger sizes shrink to fit 8192 keeping their ratio: 100000 by 50 becomes 8192 by
// 4.
const TSizeCase SizeCases[] = {
    {"100", "50", "", "", {100, 50}, {0, 0}, {100, 50}},
    {"100px", "2in", "", "", {100, 192}, {0, 0}, {100, 192}},
    {" 10mm ", "1cm", "", "", {38, 38}, {0, 0}, {38, 38}},
    {"72pt", "6pc", "", "", {96, 96}, {0, 0}, {96, 96}},
    {"40Q", "1e2", "", "", {38, 100}, {0, 0}, {38, 100}},
    {"100.5", "20.49", "", "", {101, 20}, {0, 0}, {101, 20}},
    {"0.2", "0.2", "", "", {1, 1}, {0, 0}, {1, 1}},
    {"", "", "0 0 24 12", "", {24, 12}, {0, 0}, {24, 12}},
    {"", "", "-5,-5,10,20", "", {10, 20}, {0, 0}, {10, 20}},
    {"48", "", "0 0 24 12", "", {48, 24}, {0, 0}, {48, 24}},
    {"", "30", "0 0 24 12", "", {60, 30}, {0, 0}, {60, 30}},
    {"50%", "50%", "0 0 300 200", "", {300, 200}, {0, 0}, {300, 200}},
    {"2em", "3ex", "", "", {1024, 1024}, {0, 0}, {1024, 1024}},
    {"", "", "", "", {1024, 1024}, {0, 0}, {1024, 1024}},
    {"200", "", "", "", {200, 200}, {0, 0}, {200, 200}},
    {"20000", "10000", "", "", {8192, 4096}, {0, 0}, {8192, 4096}},
    {"", "", "0 0 100000 50", "", {8192, 4}, {0, 0}, {8192, 4}},
    {"100", "", "0 0 30 10", "", {100, 33}, {0, 0}, {100, 33}},
    {"120", "120", "0 0 50 100", "", {120, 120}, {30, 0}, {90, 120}},
    {"120", "120", "0 0 50 100", "xMinYMid", {120, 120}, {0, 0}, {60, 120}},
    {"120", "120", "0 0 50 100", "xMaxYMax meet", {120, 120}, {60, 0}, {120, 120}},
    {"120", "120", "0 0 50 100", "defer xMidYMid slice", {120, 120}, {0, -60}, {120, 180}},
    {"120", "120", "0 0 50 100", "xMinYMin slice", {120, 120}, {0, 0}, {120, 240}},
    {"120", "120", "10 10 50 100", "none", {120, 120}, {0, 0}, {120, 120}},
    {"120", "120", "0 0 50 100", "sideways", {120, 120}, {30, 0}, {90, 120}},
    {"100.4", "50", "", "xMinYMin", {100, 50}, {0, 0}, {100, 50}},
};

// An empty fixture that only carries TSizeCase for TEST_P.
class SvgSizeRule : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(SvgSizeRule, SizesThePictureAndPlacesItsViewBox) {
  const TSizeCase& sizeCase = GetParam();
  const TSvgGeometry geometry = svgGeometry(QString::fromUtf8(sizeCase.Width), QString::fromUtf8(sizeCase.Height),
                                            QString::fromUtf8(sizeCase.ViewBox), QString::fromUtf8(sizeCase.Aspect));
  // Stops the case here, so Size and ToPicture are never checked on a refused geometry.
  ASSERT_EQ(geometry.Problem, QString());
  EXPECT_EQ(geometry.Size, sizeCase.Size);
  // The view box's corners are mapped onto the picture. For 0 0 50 100 in 120 by 120, the default
  // meet scales by min(2.4, 1.2) = 1.2, so 60 pixels wide, centred from x 30 to 90. Slice scales
  // by 2.4, so 240 tall, centred from y -60 to 180. "defer" is skipped, an unknown word such as
  // "sideways" acts as the default, and "none" stretches the box over the whole picture.
  const QPointF topLeft = geometry.ToPicture.map(geometry.ViewBox.topLeft());
  const QPointF bottomRight = geometry.ToPicture.map(geometry.ViewBox.bottomRight());
  EXPECT_NEAR(topLeft.x(), sizeCase.TopLeft.x(), 1e-9);
  EXPECT_NEAR(topLeft.y(), sizeCase.TopLeft.y(), 1e-9);
  EXPECT_NEAR(bottomRight.x(), sizeCase.BottomRight.x(), 1e-9);
  EXPECT_NEAR(bottomRight.y(), sizeCase.BottomRight.y(), 1e-9);
}

// Quotes each of the four texts, so an empty attribute shows as "" in a failure report.
void PrintTo(const TSizeCase& sizeCase, std::ostream* os) {
  *os << '"' << sizeCase.Width << "\" \"" << sizeCase.Height << "\" \"" << sizeCase.ViewBox << "\" \"" << sizeCase.Aspect
      << '"';
}

// With no name generator, gtest numbers these instances.
INSTANTIATE_TEST_SUITE_P(Cases, SvgSizeRule, ::testing::ValuesIn(SizeCases));

// Every case must give a message with an empty size. A value beyond a double's range, such as
// 1e400, counts as no length, a zero side or view box shows nothing, and a view box must be
// exactly four numbers. Subnormal sides such as 1e-320 are reported as out of range.
TEST(SvgSizeRule, RefusesSizesThatAreNoLengthOrShowNothing) {
  const struct {
    const char* Width;
    const char* Height;
    const char* ViewBox;
    const char* Problem;
  } cases[] = {
      {"abc", "10", "", R"~(The picture's width "abc" is not a length.)~"},
      {"10", "-5", "", R"~(The picture's height "-5" is not a length.)~"},
      {"10 px", "5furlongs", "", R"~(The picture's height "5furlongs" is not a length.)~"},
      {"1e400", "10", "", R"~(The picture's width "1e400" is not a length.)~"},
      {"0", "10", "", "The picture's width is 0, so it shows nothing."},
      {"", "", "0 0 0 10", R"~(The picture's view box "0 0 0 10" has no area, so it shows nothing.)~"},
      {"", "", "0 0 10 -1", "has no area"},
      {"", "", "0 0 10", R"~(The picture's view box "0 0 10" is not four numbers.)~"},
      {"", "", "0 0 10 10 10", "is not four numbers"},
      {"", "", "0 0 1e-320 1e-320", "out of range"},
  };
  for (const auto& each : cases) {
    // These cases carry no name, so the expected message labels a failure.
    SCOPED_TRACE(each.Problem);
    const TSvgGeometry geometry = svgGeometry(QString::fromUtf8(each.Width), QString::fromUtf8(each.Height),
                                              QString::fromUtf8(each.ViewBox), QString());
    EXPECT_TRUE(geometry.Problem.contains(QString::fromUtf8(each.Problem))) << geometry.Problem.toStdString();
    EXPECT_TRUE(geometry.Size.isEmpty());
  }
}

// The scan reads the size from the root: 3in is 288 pixels, and the missing height follows the
// view box's 10 to 5 ratio, giving 144. The box's corner (10, 5) therefore lands on (288, 144), a
// scale of 28.8.
TEST(SvgSizeRule, TheScanTakesItFromTheRootElement) {
  const TSvgScan scan = scanSvg(svgOf("<rect/>", R"~(width="3in" viewBox="0 0 10 5")~"));
  ASSERT_EQ(scan.Problem, QString());
  EXPECT_EQ(scan.Size, QSize(288, 144));
  EXPECT_EQ(scan.ToPicture.map(QPointF(10, 5)), QPointF(288, 144));
}

}  // namespace
