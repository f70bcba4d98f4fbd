/*
 * Reads SVG presentation properties into a TSvgStyle that each element takes from its parent.
 * svgChildStyle copies the parent's style, reads font-size first so that the element's other
 * lengths use its own font size, then runs the setter of each property the setters table holds,
 * and multiplies opacity into the parent's. A value that cannot be read leaves the inherited one
 * in place, as setIf assigns only what was read. svgOpacity and svgDisplayed read single
 * properties, and svgPaintColour turns a paint into a colour with currentColor taken from the
 * style and an opacity multiplied into its alpha.
 */
#include "vector/SvgStyle.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// A trimmed, lowercased copy for comparison with keywords.
QString plain(QStringView text) { return text.trimmed().toString().toLower(); }

std::optional<TSvgPaintSpec> plainPaint(QStringView text) {
  const QString value = plain(text);
  // "none" gives the spec built with only its first member set, the same one paintSpec uses when a
  // url() has no usable fallback.
  if (value == u"none")
    return TSvgPaintSpec{true};
  if (value == u"currentcolor")
    return TSvgPaintSpec{false, true};
  const std::optional<QColor> colour = svgColour(value);
  if (!colour)
    return std::nullopt;
  return TSvgPaintSpec{false, false, *colour};
}

// The id is the text up to the first ")", its quotes and leading "#" removed; what follows is the
// fallback. "url(#g) red" gives Id "g" with red, "url('#g')" gives Id "g" with the spec of none,
// and a missing ")" reads nothing, keeping the inherited paint.
std::optional<TSvgPaintSpec> paintSpec(QStringView text) {
  const QStringView value = text.trimmed();
  if (!value.startsWith(u"url(", Qt::CaseInsensitive))
    return plainPaint(value);
  const qsizetype close = value.indexOf(u')');
  if (close < 0)
    return std::nullopt;
  QString id = value.sliced(4, close - 4).trimmed().toString();
  id.remove(u'"').remove(u'\'');
  const QStringView rest = value.sliced(close + 1).trimmed();
  TSvgPaintSpec paint = rest.isEmpty() ? TSvgPaintSpec{true} : plainPaint(rest).value_or(TSvgPaintSpec{true});
  paint.Id = id.startsWith(u'#') ? id.mid(1) : id;
  return paint;
}

std::optional<double> fontSize(QStringView text, double parent) {
  static const QHash<QString, double> keywords = {
      {QStringLiteral("xx-small"), 9}, {QStringLiteral("x-small"), 10}, {QStringLiteral("small"), 13},
      {QStringLiteral("medium"), 16},  {QStringLiteral("large"), 18},   {QStringLiteral("x-large"), 24},
      {QStringLiteral("xx-large"), 32}, {QStringLiteral("larger"), parent * 1.2},
      {QStringLiteral("smaller"), parent / 1.2}};
  const QString value = plain(text);
  if (keywords.contains(value))
    return keywords.value(value);
  // Em units are taken against the parent's size; a negative size reads as nothing.
  const std::optional<double> size = svgLength(value, TSvgAxis::X, {parent * 100, parent * 100, parent});
  if (!size || *size < 0)
    return std::nullopt;
  return size;
}

std::optional<int> fontWeight(QStringView text, int parent) {
  const QString value = plain(text);
  if (value == u"normal")
    return 400;
  if (value == u"bold")
    return 700;
  // Relative weights step from the parent's: bolder turns 300 into 400 and 400 into 700, lighter
  // turns 700 into 400. A number must lie between 1 and 1000.
  if (value == u"bolder")
    return parent < 400 ? 400 : parent < 600 ? 700 : 900;
  if (value == u"lighter")
    return parent < 600 ? 100 : parent < 800 ? 400 : 700;
  bool ok = false;
  const int weight = value.toInt(&ok);
  if (!ok || weight < 1 || weight > 1000)
    return std::nullopt;
  return weight;
}

// Split on commas, with matching quotes stripped and empty names dropped: "'My Font', serif" gives
// My Font and serif.
QStringList fontFamilies(QStringView text) {
  QStringList families;
  for (QStringView each : text.split(u',')) {
    QString name = each.trimmed().toString();
    if (name.size() >= 2 && (name.front() == u'"' || name.front() == u'\'') && name.back() == name.front())
      name = name.mid(1, name.size() - 2);
    if (!name.isEmpty())
      families.append(name);
  }
  return families;
}

// Dashes in user units: none for "none", a negative length or dashes that add up to nothing; an
// odd list is repeated.
std::optional<QList<double>> dashes(QStringView text, const TSvgLengthContext& context) {
  if (plain(text) == u"none")
    return QList<double>();
  // Commas count as spaces; an entry that is no length reads nothing, keeping the inherited
  // dashes, while a negative one or a zero sum means no dashes. "5 3 2" becomes 5 3 2 5 3 2.
  QString list = text.toString();
  list.replace(u',', u' ');
  QList<double> values;
  double sum = 0;
  for (QStringView each : QStringView(list).split(u' ', Qt::SkipEmptyParts)) {
    const std::optional<double> length = svgLength(each, TSvgAxis::Diagonal, context);
    if (!length)
      return std::nullopt;
    if (*length < 0)
      return QList<double>();
    values.append(*length);
    sum += *length;
  }
  if (sum <= 0)
    return QList<double>();
  if (values.size() % 2 == 1)
    values += values;
  return values;
}

// The trimmed, lowercased value must match a name of the table exactly.
template <typename T>
std::optional<T> keyword(QStringView text, std::initializer_list<std::pair<const char16_t*, T>> table) {
  const QString value = plain(text);
  for (const auto& [name, result] : table)
    if (value == name)
      return result;
  return std::nullopt;
}

// Assigns only an optional that holds a value.
void setIf(auto& field, const auto& value) {
  if (value)
    field = *value;
}

using TSetter = std::function<void(TSvgStyle&, QStringView, const TSvgLengthContext&)>;

// The inherited properties, each with how its value is read into the style.
const QHash<QString, TSetter>& setters() {
  // Built once; each setter gets the style, the raw value and the element's length context.
  // Opacity, font-size, display and vector-effect are read outside this table.
  static const QHash<QString, TSetter> table = {
      {QStringLiteral("fill"), [](TSvgStyle& s, QStringView v, const auto&) { setIf(s.Fill, paintSpec(v)); }},
      {QStringLiteral("stroke"), [](TSvgStyle& s, QStringView v, const auto&) { setIf(s.Stroke, paintSpec(v)); }},
      {QStringLiteral("fill-opacity"),
       [](TSvgStyle& s, QStringView v, const auto&) { setIf(s.FillOpacity, svgOpacity(v)); }},
      {QStringLiteral("stroke-opacity"),
       [](TSvgStyle& s, QStringView v, const auto&) { setIf(s.StrokeOpacity, svgOpacity(v)); }},
      {QStringLiteral("fill-rule"), [](TSvgStyle& s, QStringView v, const auto&) {
         setIf(s.FillRule,
               keyword<Qt::FillRule>(v, {{u"nonzero", Qt::WindingFill}, {u"evenodd", Qt::OddEvenFill}}));
       }},
      {QStringLiteral("stroke-width"), [](TSvgStyle& s, QStringView v, const TSvgLengthContext& c) {
         // A negative width is ignored.
         const std::optional<double> width = svgLength(v, TSvgAxis::Diagonal, c);
         if (width && *width >= 0)
           s.StrokeWidth = *width;
       }},
      {QStringLiteral("stroke-linecap"), [](TSvgStyle& s, QStringView v, const auto&) {
         setIf(s.Cap, keyword<Qt::PenCapStyle>(
                          v, {{u"butt", Qt::FlatCap}, {u"round", Qt::RoundCap}, {u"square", Qt::SquareCap}}));
       }},
      {QStringLiteral("stroke-linejoin"), [](TSvgStyle& s, QStringView v, const auto&) {
         // miter and miter-clip both become Qt's SVG miter join.
         setIf(s.Join, keyword<Qt::PenJoinStyle>(v, {{u"miter", Qt::SvgMiterJoin}, {u"miter-clip", Qt::SvgMiterJoin},
                                                     {u"round", Qt::RoundJoin}, {u"bevel", Qt::BevelJoin}}));
       }},
      {QStringLiteral("stroke-miterlimit"), [](TSvgStyle& s, QStringView v, const auto&) {
         const std::optional<double> limit = svgLength(v, TSvgAxis::X, {});
         // Only a plain number of at least 1 is taken: its last character must be a digit, so "4"
         // sets 4 while "4px" and "0.5" are ignored.
         if (limit && *limit >= 1 && v.trimmed().back().isDigit())
           s.MiterLimit = *limit;
       }},
      {QStringLiteral("stroke-dasharray"),
       [](TSvgStyle& s, QStringView v, const TSvgLengthContext& c) { setIf(s.Dashes, dashes(v, c)); }},
      {QStringLiteral("stroke-dashoffset"), [](TSvgStyle& s, QStringView v, const TSvgLengthContext& c) {
         setIf(s.DashOffset, svgLength(v, TSvgAxis::Diagonal, c));
       }},
      {QStringLiteral("color"), [](TSvgStyle& s, QStringView v, const auto&) { setIf(s.Colour, svgColour(v)); }},
      {QStringLiteral("font-family"), [](TSvgStyle& s, QStringView v, const auto&) {
         // "inherit" keeps the parent's list, as does a value with no names.
         if (!fontFamilies(v).isEmpty() && plain(v) != u"inherit")
           s.Families = fontFamilies(v);
       }},
      {QStringLiteral("font-weight"),
       [](TSvgStyle& s, QStringView v, const auto&) { setIf(s.Weight, fontWeight(v, s.Weight)); }},
      {QStringLiteral("font-style"), [](TSvgStyle& s, QStringView v, const auto&) {
         setIf(s.Italic, keyword<bool>(v, {{u"normal", false}, {u"italic", true}, {u"oblique", true}}));
       }},
      {QStringLiteral("text-anchor"), [](TSvgStyle& s, QStringView v, const auto&) {
         // start, middle and end become 0, 1 and 2.
         setIf(s.Anchor, keyword<int>(v, {{u"start", 0}, {u"middle", 1}, {u"end", 2}}));
       }},
      {QStringLiteral("visibility"), [](TSvgStyle& s, QStringView v, const auto&) {
         setIf(s.Visible, keyword<bool>(v, {{u"visible", true}, {u"hidden", false}, {u"collapse", false}}));
       }},
  };
  return table;
}

}  // namespace

// A number followed by nothing or "%", clamped to 0..1: "50%" gives 0.5, "1.5" gives 1, and
// "0.5px" reads nothing.
std::optional<double> svgOpacity(QStringView text) {
  const QStringView value = text.trimmed();
  TSvgNumbers numbers(value);
  const std::optional<double> number = numbers.Number();
  if (!number)
    return std::nullopt;
  const QStringView unit = value.sliced(numbers.Position()).trimmed();
  if (!unit.isEmpty() && unit != u"%")
    return std::nullopt;
  return std::clamp(unit.isEmpty() ? *number : *number / 100, 0.0, 1.0);
}

bool svgDisplayed(const QHash<QString, QString>& properties) {
  // Only "none" hides; a missing display shows.
  return plain(properties.value(QStringLiteral("display"))) != u"none";
}

TSvgStyle svgChildStyle(const TSvgStyle& parent, const QHash<QString, QString>& properties,
                        const TSvgLengthContext& context) {
  TSvgStyle style = parent;
  // Not inherited: set from this element's own vector-effect alone.
  style.NonScaling = plain(properties.value(QStringLiteral("vector-effect"))) == u"non-scaling-stroke";
  const auto size = properties.constFind(QStringLiteral("font-size"));
  if (size != properties.constEnd())
    setIf(style.FontSize, fontSize(*size, parent.FontSize));
  // The parent's viewport with this element's font size, so "2em" elsewhere follows this element's
  // font-size.
  const TSvgLengthContext own{context.ViewportWidth, context.ViewportHeight, style.FontSize};
  for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
    const auto setter = setters().constFind(it.key());
    if (setter != setters().constEnd())
      (*setter)(style, it.value(), own);
  }
  const auto opacity = properties.constFind(QStringLiteral("opacity"));
  // An unreadable opacity counts as 1; a parent opacity of 0.5 and "50%" here give 0.25.
  if (opacity != properties.constEnd())
    style.Opacity = parent.Opacity * svgOpacity(*opacity).value_or(1);
  return style;
}

QColor svgPaintColour(const TSvgPaintSpec& paint, const TSvgStyle& style, double opacity) {
  QColor colour = paint.Current ? style.Colour : paint.Colour;
  // The opacity multiplies the colour's own alpha: 0.8 with 0.5 gives 0.4.
  colour.setAlphaF(float(colour.alphaF() * opacity));
  return colour;
}
