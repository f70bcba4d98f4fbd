/*
 * Parses SVG attribute text into numbers, lengths, colours and transforms. TSvgNumbers is a cursor
 * the other readers share: it skips white space and one comma before each number, and moves past a
 * number only when it reads one. A caller can then read a unit or command from Position().
 * svgLength reads a number and maps its suffix to a factor. svgColour chooses between a "#" value,
 * a function call and a bare name. svgTransform reads each function's arguments as a number list
 * and composes the steps.
 */
#include "vector/SvgValues.h"

#include <QHash>

#include <cmath>

namespace {

bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

void TSvgNumbers::skipSpace() {
  while (FAt < FText.size() && isSpace(FText[FAt]))
    ++FAt;
}

// At most one comma, so in "1,,2" the second comma stops the next Number.
void TSvgNumbers::skipSeparator() {
  skipSpace();
  if (FAt < FText.size() && FText[FAt] == u',')
    ++FAt;
  skipSpace();
}

// Returns the index of the first non-digit at or after `at`.
qsizetype TSvgNumbers::digits(qsizetype at) const {
  while (at < FText.size() && isDigit(FText[at]))
    ++at;
  return at;
}

// Consumes trailing separators, so "1, 2," holds two numbers.
bool TSvgNumbers::AtEnd() {
  skipSeparator();
  return FAt >= FText.size();
}

QChar TSvgNumbers::Peek() {
  skipSpace();
  return FAt < FText.size() ? FText[FAt] : QChar();
}

std::optional<double> TSvgNumbers::Number() {
  skipSeparator();
  qsizetype at = FAt;
  if (at < FText.size() && (FText[at] == u'+' || FText[at] == u'-'))
    ++at;
  const qsizetype whole = digits(at);
  qsizetype end = whole;
  if (end < FText.size() && FText[end] == u'.')
    end = digits(end + 1);
  // Needs a digit before or after the point: ".5" is read, but "." and "-." are not.
  const bool hasDigits = whole > at || end > whole + 1;
  if (!hasDigits)
    return std::nullopt;
  // The e is taken only when digits follow, so "2em" reads 2 and leaves "em" for the unit.
  if (end < FText.size() && (FText[end] == u'e' || FText[end] == u'E')) {
    qsizetype exponent = end + 1;
    if (exponent < FText.size() && (FText[exponent] == u'+' || FText[exponent] == u'-'))
      ++exponent;
    if (digits(exponent) > exponent)
      end = digits(exponent);
  }
  bool ok = false;
  const double value = FText.sliced(FAt, end - FAt).toDouble(&ok);
  // Values beyond a double, such as "1e999", are refused.
  if (!ok || !std::isfinite(value))
    return std::nullopt;
  FAt = end;
  return value;
}

// Reads exactly one character, so "10" gives true and then false.
std::optional<bool> TSvgNumbers::Flag() {
  skipSeparator();
  if (FAt >= FText.size() || (FText[FAt] != u'0' && FText[FAt] != u'1'))
    return std::nullopt;
  return FText[FAt++] == u'1';
}

// Blank text gives an empty list, not nullopt.
std::optional<QList<double>> svgNumberList(QStringView text) {
  TSvgNumbers numbers(text);
  QList<double> values;
  while (!numbers.AtEnd()) {
    const std::optional<double> value = numbers.Number();
    if (!value)
      return std::nullopt;
    values.append(*value);
  }
  return values;
}

namespace {

// The unit is lowercased, so "Q" and "PX" match. For Diagonal with a 300 by 400 viewport,
// sqrt(125000) ≈ 353.55, so 10% is about 35.36.
std::optional<double> unitFactor(QStringView unit, TSvgAxis axis, const TSvgLengthContext& context) {
  static const QHash<QString, double> absolute = {
      {QString(), 1},           {QStringLiteral("px"), 1},         {QStringLiteral("in"), 96},
      {QStringLiteral("cm"), 96 / 2.54}, {QStringLiteral("mm"), 96 / 25.4}, {QStringLiteral("q"), 96 / 101.6},
      {QStringLiteral("pt"), 96.0 / 72}, {QStringLiteral("pc"), 16}};
  const QString name = unit.toString().toLower();
  if (absolute.contains(name))
    return absolute.value(name);
  if (name == u"em")
    return context.FontSize;
  if (name == u"ex")
    return context.FontSize / 2;
  if (name != u"%")
    return std::nullopt;
  const double w = context.ViewportWidth, h = context.ViewportHeight;
  const double base = axis == TSvgAxis::X ? w : axis == TSvgAxis::Y ? h : std::sqrt((w * w + h * h) / 2);
  return base / 100;
}

}  // namespace

std::optional<double> svgLength(QStringView text, TSvgAxis axis, const TSvgLengthContext& context) {
  const QStringView trimmed = text.trimmed();
  TSvgNumbers numbers(trimmed);
  const std::optional<double> value = numbers.Number();
  if (!value)
    return std::nullopt;
  // The unit is everything right after the number, so "5 px" has unit " px" and gives nullopt.
  const std::optional<double> factor = unitFactor(trimmed.sliced(numbers.Position()), axis, context);
  if (!factor)
    return std::nullopt;
  return *value * *factor;
}

namespace {

std::optional<QColor> hexColour(QStringView hex) {
  bool ok = false;
  const uint value = hex.toUInt(&ok, 16);
  if (!ok)
    return std::nullopt;
  // A single digit times 17 fills a byte: "f80" gives 255, 136, 0. The fourth or eighth digits
  // give the alpha.
  const auto nibble = [value](int i, int count) { return int((value >> (4 * (count - 1 - i))) & 0xf) * 17; };
  const auto byte = [value](int i, int count) { return int((value >> (8 * (count - 1 - i))) & 0xff); };
  switch (hex.size()) {
  case 3:
    return QColor(nibble(0, 3), nibble(1, 3), nibble(2, 3));
  case 4:
    return QColor(nibble(0, 4), nibble(1, 4), nibble(2, 4), nibble(3, 4));
  case 6:
    return QColor(byte(0, 3), byte(1, 3), byte(2, 3));
  case 8:
    return QColor(byte(0, 4), byte(1, 4), byte(2, 4), byte(3, 4));
  default:
    return std::nullopt;
  }
}

// One argument of a colour function: a number, or a percentage of `percentOf`; an angle may carry
// "deg".
std::optional<double> colourArgument(QStringView text, double percentOf) {
  TSvgNumbers numbers(text);
  const std::optional<double> value = numbers.Number();
  if (!value)
    return std::nullopt;
  // "deg" is accepted on any argument and ignored, and the unit may stand after a space.
  const QStringView unit = text.sliced(numbers.Position()).trimmed();
  if (unit.isEmpty() || unit == u"deg")
    return *value;
  if (unit == u"%")
    return *value * percentOf / 100;
  return std::nullopt;
}

// The arguments of rgb(), hsl()... split at commas, white space and "/", each read with the scale
// its percentages have (the alpha's is 1).
std::optional<QList<double>> colourArguments(QStringView text, const QList<double>& percentOf) {
  QList<double> values;
  QString plain = text.toString();
  // "rgb(255 0 0 / 50%)" splits into 255, 0, 0 and 50%, so the alpha is 0.5. With three parts, the
  // alpha is 1.
  plain.replace(u',', u' ').replace(u'/', u' ');
  const QStringList parts = plain.split(u' ', Qt::SkipEmptyParts);
  if (parts.size() < 3 || parts.size() > 4)
    return std::nullopt;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const std::optional<double> value = colourArgument(parts[i], i < 3 ? percentOf[i] : 1);
    if (!value)
      return std::nullopt;
    values.append(*value);
  }
  if (values.size() == 3)
    values.append(1);
  return values;
}

int channel(double value) { return int(std::lround(std::clamp(value, 0.0, 255.0))); }

std::optional<QColor> functionColour(QStringView name, QStringView arguments) {
  const bool hsl = name == u"hsl" || name == u"hsla";
  if (!hsl && name != u"rgb" && name != u"rgba")
    return std::nullopt;
  // Percentages of saturation and lightness count against 1, so "50%" is 0.5. Bare numbers are
  // clamped, so a saturation of 50 becomes 1.
  const QList<double> scales = hsl ? QList<double>{360, 1, 1} : QList<double>{255, 255, 255};
  const std::optional<QList<double>> values = colourArguments(arguments, scales);
  if (!values)
    return std::nullopt;
  const double alpha = std::clamp((*values)[3], 0.0, 1.0);
  if (!hsl)
    return QColor(channel((*values)[0]), channel((*values)[1]), channel((*values)[2]), channel(alpha * 255));
  // Wraps the hue into 0 to 360: -30 becomes 330, then 330/360.
  const double hue = std::fmod(std::fmod((*values)[0], 360) + 360, 360) / 360;
  return QColor::fromHslF(float(hue), float(std::clamp((*values)[1], 0.0, 1.0)),
                          float(std::clamp((*values)[2], 0.0, 1.0)), float(alpha))
      .toRgb();
}

std::optional<QColor> namedColour(QStringView name) {
  if (name == u"transparent")
    return QColor(0, 0, 0, 0);
  // svgColour has already lowercased the name. Requiring letters only keeps forms such as "#..."
  // from QColor::fromString.
  for (QChar c : name)
    if (!(c >= u'a' && c <= u'z'))
      return std::nullopt;
  const QColor colour = QColor::fromString(name);
  if (!colour.isValid())
    return std::nullopt;
  return colour;
}

}  // namespace

std::optional<QColor> svgColour(QStringView text) {
  const QString plain = text.trimmed().toString().toLower();
  if (plain.startsWith(u'#'))
    return hexColour(QStringView(plain).sliced(1));
  const qsizetype open = plain.indexOf(u'(');
  if (open < 0)
    return namedColour(plain);
  if (!plain.endsWith(u')'))
    return std::nullopt;
  // The arguments lie between the first "(" and the final ")".
  return functionColour(QStringView(plain).first(open).trimmed(),
                        QStringView(plain).sliced(open + 1, plain.size() - open - 2));
}

namespace {

std::optional<QTransform> transformOf(QStringView name, const QList<double>& a) {
  const qsizetype n = a.size();
  const double pi = 3.14159265358979323846;
  if (name == u"matrix" && n == 6)
    return QTransform(a[0], a[1], a[2], a[3], a[4], a[5]);
  if (name == u"translate" && (n == 1 || n == 2))
    return QTransform::fromTranslate(a[0], n == 2 ? a[1] : 0);
  if (name == u"scale" && (n == 1 || n == 2))
    return QTransform::fromScale(a[0], n == 2 ? a[1] : a[0]);
  if (name == u"rotate" && (n == 1 || n == 3)) {
    const double cx = n == 3 ? a[1] : 0, cy = n == 3 ? a[2] : 0;
    // Row vectors apply the left factor first: move the centre to the origin, rotate, then move
    // back.
    return QTransform::fromTranslate(-cx, -cy) * QTransform().rotate(a[0]) * QTransform::fromTranslate(cx, cy);
  }
  // The name was lowercased, so "skewX" arrives as "skewx". Angles are in degrees.
  if (name == u"skewx" && n == 1)
    return QTransform(1, 0, std::tan(a[0] * pi / 180), 1, 0, 0);
  if (name == u"skewy" && n == 1)
    return QTransform(1, std::tan(a[0] * pi / 180), 0, 1, 0, 0);
  return std::nullopt;
}

}  // namespace

std::optional<QTransform> svgTransform(QStringView text) {
  QTransform result;
  qsizetype at = 0;
  while (true) {
    while (at < text.size() && (isSpace(text[at]) || text[at] == u','))
      ++at;
    if (at >= text.size())
      return result;
    const qsizetype open = text.indexOf(u'(', at);
    const qsizetype close = open < 0 ? -1 : text.indexOf(u')', open);
    // A missing "(" or ")" fails the whole list.
    if (close < 0)
      return std::nullopt;
    const std::optional<QList<double>> arguments = svgNumberList(text.sliced(open + 1, close - open - 1));
    const QString name = text.sliced(at, open - at).trimmed().toString().toLower();
    const std::optional<QTransform> step = arguments ? transformOf(name, *arguments) : std::nullopt;
    if (!step)
      return std::nullopt;
    // The new step is applied before the earlier ones. For "translate(10) scale(2)", the point
    // (1,0) is scaled to (2,0), then moved to (12,0).
    result = *step * result;
    at = close + 1;
  }
}
