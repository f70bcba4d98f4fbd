#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTransform>

#include <optional>

// The values of SVG attributes and properties as the drawing reads them (SvgDraw).

// Reads numbers one after another from a list such as path data, points or a transform's
// arguments: white space and at most one comma between them, a sign or a second decimal point
// starting the next number ("1-2.5.5" is 1, -2.5, 0.5).
class TSvgNumbers {
public:
  explicit TSvgNumbers(QStringView text) : FText(text) {}
  std::optional<double> Number();
  std::optional<bool> Flag();  // an arc flag: a single 0 or 1, which needs no separator after it
  bool AtEnd();                // nothing but separators left
  QChar Peek();                // the next character after white space, or 0 at the end
  void Skip() { ++FAt; }
  qsizetype Position() const { return FAt; }

private:
  void skipSpace();
  void skipSeparator();
  qsizetype digits(qsizetype at) const;

  QStringView FText;
  qsizetype FAt = 0;
};

// All the numbers of a list; nullopt when something else stands in it.
std::optional<QList<double>> svgNumberList(QStringView text);

// What percentages of a length are measured against.
enum class TSvgAxis { X, Y, Diagonal };

// What relative units count: the viewport's size for percentages, the font size for em (ex is
// half of it).
struct TSvgLengthContext {
  double ViewportWidth = 0;
  double ViewportHeight = 0;
  double FontSize = 16;
};

// A length in user units: a number with no unit or px, in, cm, mm, Q, pt, pc at 96 px per inch,
// %, em, ex; nullopt for anything else.
std::optional<double> svgLength(QStringView text, TSvgAxis axis, const TSvgLengthContext& context);

// A colour in any CSS form: a named colour, "transparent", #RGB, #RGBA, #RRGGBB, #RRGGBBAA,
// rgb()/rgba() and hsl()/hsla() with commas or spaces (and "/" before the alpha), numbers or
// percentages; nullopt for anything else (currentColor and none are the caller's).
std::optional<QColor> svgColour(QStringView text);

// A transform list (matrix, translate, scale, rotate, skewX, skewY, separated by white space or
// commas); nullopt when it cannot be read (the drawing then takes no transform, as librsvg does).
std::optional<QTransform> svgTransform(QStringView text);
