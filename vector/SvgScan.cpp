/*
 * Reads an SVG file token by token with QXmlStreamReader before it is drawn and stops at the first
 * thing it refuses, keeping that sentence as the problem. TScanner counts and nests elements,
 * keeps the root's width, height, viewBox and preserveAspectRatio, checks each element's name and
 * attributes, the CSS of style attributes and <style> text, and feeds TSvgReferences with every
 * element's bytes, ids, links and references. Each check returns false after refuse has stored its
 * problem, and that false travels up to readAll, which stops reading. Run then asks the references
 * for a problem and, if none, svgGeometry for the picture's size; any problem clears the geometry.
 */
#include "vector/SvgScan.h"

#include "vector/SvgReferences.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamEntityResolver>
#include <QXmlStreamReader>

#include <optional>
#include <utility>
#include <vector>

namespace {

// The root may be in this namespace or in none.
const QString SvgNamespace = QStringLiteral("http://www.w3.org/2000/svg");

// What each element, property or reference the scan refuses is called in its messages.
struct TNamed {
  // Compared exactly, case included, with an element's local name or a property's name.
  const char16_t* Name;
  const char16_t* What;
};

// Drawn wherever they stand.
constexpr TNamed DrawnElements[] = {
    {u"image", u"an embedded image (<image>)"},
    {u"foreignObject", u"foreign content (<foreignObject>)"},
};

// Drawn only where something refers to them.
constexpr TNamed ReferredElements[] = {
    {u"clipPath", u"a clipping path (<clipPath>)"}, {u"mask", u"a mask (<mask>)"},
    {u"filter", u"a filter (<filter>)"},            {u"marker", u"a marker (<marker>)"},
    {u"pattern", u"a pattern fill (<pattern>)"},
};

// Properties that refuse the picture at once, on any element, when their value is other than a
// harmless keyword.
constexpr TNamed RefusedProperties[] = {
    {u"clip-path", u"a clipping path (clip-path)"}, {u"mask", u"a mask (mask)"},
    {u"filter", u"a filter (filter)"},              {u"marker", u"a marker (marker)"},
    {u"marker-start", u"a marker (marker-start)"},  {u"marker-mid", u"a marker (marker-mid)"},
    {u"marker-end", u"a marker (marker-end)"},      {u"mix-blend-mode", u"a blend mode (mix-blend-mode)"},
};

// The properties whose value is a colour.
const QList<QStringView> ColourProperties = {u"fill", u"stroke", u"stop-color", u"color", u"flood-color",
                                             u"lighting-color", u"solid-color"};

// A linear search of the table; null when the name is not in it.
const char16_t* whatOf(const auto& table, QStringView name) {
  for (const TNamed& entry : table)
    if (name == entry.Name)
      return entry.What;
  return nullptr;
}

QString cannotHold(QStringView what, qint64 line) {
  return QStringLiteral("The picture uses %1 (line %2), which an Android vector drawable cannot hold.")
      .arg(what)
      .arg(line);
}

QString cannotDraw(QStringView what, qint64 line) {
  return QStringLiteral("The picture uses %1 (line %2), which this program cannot draw.").arg(what).arg(line);
}

// The reader's error text is cut back to no final stop, as the message adds its own punctuation.
QString withoutFinalStop(QString text) {
  while (text.endsWith(u'.'))
    text.chop(1);
  return text;
}

// A gradient coordinate: a number (px allowed) or a percentage, which counts as a fraction in
// the shape's box units; nullopt for anything else.
std::optional<std::pair<double, bool>> gradientCoordinate(QStringView text, bool userSpace) {
  static const QRegularExpression coordinate(
      QStringLiteral(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)\s*(%|px)?\s*$)"));
  const QRegularExpressionMatch match = coordinate.match(text);
  if (!match.hasMatch())
    return std::nullopt;
  const double value = match.captured(1).toDouble();
  const bool percent = match.capturedView(2) == u"%";
  // In box units a percentage becomes a fraction, so " 50% " gives (0.5, false) and equals "0.5";
  // in user space it keeps its mark and equals only another percentage. "3px" gives (3, false) and
  // "2em" gives nullopt.
  if (percent && !userSpace)
    return std::pair(value / 100, false);
  return std::pair(value, percent);
}

// Whether two gradient coordinates are the same place; text that is no coordinate is compared as
// it stands.
bool sameCoordinate(QStringView a, QStringView b, bool userSpace) {
  const auto first = gradientCoordinate(a, userSpace);
  const auto second = gradientCoordinate(b, userSpace);
  if (!first || !second)
    return a.trimmed() == b.trimmed();
  // Zero is the same place in any unit, so "0%" equals "0".
  if (first->first == 0 && second->first == 0)
    return true;
  // qFuzzyCompare cannot judge values against zero, which the case above covers.
  return first->second == second->second && qFuzzyCompare(first->first, second->first);
}

// Notes the undeclared entities the reader meets, so that their error names them.
class TEntityNotes : public QXmlStreamEntityResolver {
public:
  // Only the first undeclared entity is kept, and no text is returned for it; xmlError names it
  // when the reading fails.
  QString resolveUndeclaredEntity(const QString& name) override {
    if (First.isEmpty())
      First = name;
    return {};
  }
  QString First;
};

class TScanner {
public:
  // The reader holds a pointer to FEntities, a member that lives as long as the reader.
  explicit TScanner(const QByteArray& bytes) : FReader(bytes) { FReader.setEntityResolver(&FEntities); }
  TSvgScan Run();

private:
  bool readAll();
  bool readToken(QXmlStreamReader::TokenType token);
  bool xmlError();
  bool processingInstruction();
  bool startElement();
  bool countElement();
  bool rootElement();
  bool elementKind(QStringView name);
  bool attributes(QStringView element);
  bool attribute(const QXmlStreamAttribute& attribute);
  bool href(QStringView value);
  bool urls(QStringView text);
  bool reference(QStringView target);
  bool css(QStringView text);
  bool property(QStringView name, QStringView value);
  void referredElement(QStringView element, const QXmlStreamAttributes& attributes, const QString& id);
  bool colour(QStringView value);
  void focalPoint(const QXmlStreamAttributes& attributes, const QString& id);
  bool endElement();
  bool characters();
  bool refuse(const QString& problem);
  qint64 line() const { return FReader.lineNumber(); }

  QXmlStreamReader FReader;
  TEntityNotes FEntities;
  QString FProblem;
  int FElements = 0;
  int FDepth = 0;
  bool FInStyle = false;
  QString FStyleText;
  // Width, height, viewBox and preserveAspectRatio of the root, in the order rootElement reads
  // them and svgGeometry takes them.
  QString FRoot[4];
  TSvgReferences FReferences;
};

bool TScanner::refuse(const QString& problem) {
  FProblem = problem;
  return false;
}

// Reading that ends cleanly with no element at all is refused; the references are judged only when
// the reading found no problem, and the geometry only after them.
TSvgScan TScanner::Run() {
  TSvgScan scan;
  if (readAll() && FElements == 0)
    refuse(QStringLiteral("The file holds no SVG picture."));
  if (FProblem.isEmpty())
    FProblem = FReferences.Problem();
  if (FProblem.isEmpty()) {
    const TSvgGeometry geometry = svgGeometry(FRoot[0], FRoot[1], FRoot[2], FRoot[3]);
    FProblem = geometry.Problem;
    scan.Size = geometry.Size;
    scan.ViewBox = geometry.ViewBox;
    scan.ToPicture = geometry.ToPicture;
  }
  scan.Problem = FProblem;
  if (!scan.Problem.isEmpty())
    scan = TSvgScan{scan.Problem, {}, {}, {}};
  return scan;
}

// After the last token the reader may end in an error, which xmlError turns into the problem; it
// always returns false, so readAll returns true only for well-formed input.
bool TScanner::readAll() {
  while (!FReader.atEnd())
    if (!readToken(FReader.readNext()))
      return false;
  return !FReader.hasError() || xmlError();
}

bool TScanner::readToken(QXmlStreamReader::TokenType token) {
  switch (token) {
  case QXmlStreamReader::DTD:
    // Refused at the declaration itself, before any entity it defines can be used.
    return refuse(QStringLiteral("The file has a document type declaration (<!DOCTYPE>, line %1); SVG pictures "
                                 "with one are not read, as it can define entities and refer to other files.")
                      .arg(line()));
  case QXmlStreamReader::EntityReference:
    return refuse(QStringLiteral("The file uses the entity &%1; (line %2); SVG pictures with entities are not read.")
                      .arg(FReader.name())
                      .arg(line()));
  case QXmlStreamReader::ProcessingInstruction:
    return processingInstruction();
  case QXmlStreamReader::StartElement:
    return startElement();
  case QXmlStreamReader::EndElement:
    return endElement();
  case QXmlStreamReader::Characters:
    return characters();
  case QXmlStreamReader::Invalid:
    return xmlError();
  default:
    return true;
  }
}

// An undeclared entity makes the reading fail; naming the entity says more than the reader's own
// error.
bool TScanner::xmlError() {
  if (!FEntities.First.isEmpty())
    return refuse(QStringLiteral("The file uses the entity &%1; (line %2); SVG pictures with entities are not read.")
                      .arg(FEntities.First)
                      .arg(line()));
  return refuse(QStringLiteral("The file is not well-formed XML: %1 (line %2, column %3).")
                    .arg(withoutFinalStop(FReader.errorString()))
                    .arg(line())
                    .arg(FReader.columnNumber()));
}

// Only xml-stylesheet, in any case, is refused; other processing instructions pass.
bool TScanner::processingInstruction() {
  if (FReader.processingInstructionTarget().compare(u"xml-stylesheet", Qt::CaseInsensitive) != 0)
    return true;
  return refuse(QStringLiteral("The picture refers to a style sheet in another file (xml-stylesheet, line %1); an "
                               "SVG picture must hold everything it shows.")
                    .arg(line()));
}

// The count comes first so that the limits hold for every element; Open comes before the
// attributes so that their bytes, id and link belong to this element. Text is collected as style
// only for a <style> element, until the next start or end.
bool TScanner::startElement() {
  if (!countElement())
    return false;
  const QStringView name = FReader.name();
  if (FElements == 1 && !rootElement())
    return false;
  if (FElements > 1 && name == u"svg")
    return refuse(cannotDraw(u"a picture inside the picture (a nested <svg>)", line()));
  if (!elementKind(name))
    return false;
  FReferences.Open(name, line());
  if (!attributes(name))
    return false;
  FInStyle = name == u"style";
  FStyleText.clear();
  return true;
}

// FDepth goes up here and down in endElement, so it is the current nesting with the root at 1; the
// 65th element nested in a chain of 64 is refused.
bool TScanner::countElement() {
  if (++FElements > MaxSvgElements)
    return refuse(QStringLiteral("The picture has more than %1 elements.").arg(MaxSvgElements));
  if (++FDepth > MaxSvgDepth)
    return refuse(QStringLiteral("The picture's elements are nested more than %1 deep (line %2).")
                      .arg(MaxSvgDepth)
                      .arg(line()));
  return true;
}

// The message shows the qualified name, prefix included; an absent root attribute leaves its entry
// empty.
bool TScanner::rootElement() {
  const QStringView space = FReader.namespaceUri();
  if (FReader.name() != u"svg" || !(space.isEmpty() || space == SvgNamespace))
    return refuse(QStringLiteral("The file is not an SVG picture: its root element is <%1>, not <svg>.")
                      .arg(FReader.qualifiedName()));
  const QXmlStreamAttributes attributes = FReader.attributes();
  const char* names[] = {"width", "height", "viewBox", "preserveAspectRatio"};
  for (int i = 0; i < 4; ++i)
    FRoot[i] = attributes.value(QLatin1StringView(names[i])).toString();
  return true;
}

bool TScanner::elementKind(QStringView name) {
  if (const char16_t* what = whatOf(DrawnElements, name))
    return refuse(cannotHold(what, line()));
  return true;
}

// Every attribute's length counts toward the element's bytes as it is read; the id is acted on
// only once all attributes have passed.
bool TScanner::attributes(QStringView element) {
  const QXmlStreamAttributes attributes = FReader.attributes();
  QString id;
  for (const QXmlStreamAttribute& each : attributes) {
    if (each.name() == u"id")
      id = each.value().toString();
    FReferences.AddBytes(each.value().size());
    if (!attribute(each))
      return false;
  }
  if (!id.isEmpty())
    referredElement(element, attributes, id);
  return true;
}

// What an element with an id refuses where something refers to it.
void TScanner::referredElement(QStringView element, const QXmlStreamAttributes& attributes, const QString& id) {
  FReferences.SetId(id);
  if (const char16_t* what = whatOf(ReferredElements, element))
    FReferences.Refuse(id, cannotHold(what, line()));
  if (element == u"radialGradient")
    focalPoint(attributes, id);
}

// The name is local, so xlink:href counts as href; any value holding url( is checked for
// references, whatever the attribute. A style attribute is read as CSS, others as presentation
// properties.
bool TScanner::attribute(const QXmlStreamAttribute& attribute) {
  const QStringView name = attribute.name();
  const QStringView value = attribute.value();
  if (name == u"href" && !href(value))
    return false;
  if (value.contains(u"url(", Qt::CaseInsensitive) && !urls(value))
    return false;
  if (name == u"style")
    return css(value);
  return property(name, value);
}

// A blank href is ignored; " #grad " is both a reference to "grad" and the element's link.
bool TScanner::href(QStringView value) {
  const QStringView target = value.trimmed();
  if (target.isEmpty())
    return true;
  if (!reference(target))
    return false;
  FReferences.Link(target.mid(1).toString());
  return true;
}

// A reference found in an attribute or a style: "#id" is noted, anything else refused.
bool TScanner::reference(QStringView target) {
  if (target.startsWith(u'#')) {
    FReferences.Refer(target.mid(1).toString());
    return true;
  }
  if (target.startsWith(u"data:", Qt::CaseInsensitive))
    return refuse(cannotHold(u"an embedded picture (a data: URI)", line()));
  QString shown = target.toString();
  if (shown.size() > 80)
    shown = shown.left(77) + QStringLiteral("...");
  return refuse(QStringLiteral("The picture refers to another file or address, \"%1\" (line %2); an SVG picture "
                               "must hold everything it shows.")
                    .arg(shown)
                    .arg(line()));
}

bool TScanner::urls(QStringView text) {
  static const QRegularExpression url(QStringLiteral(R"re(url\(\s*(?:"([^"]*)"|'([^']*)'|([^)]*)))re"),
                                      QRegularExpression::CaseInsensitiveOption);
  for (const QRegularExpressionMatch& match : url.globalMatch(text)) {
    // The double-quoted, single-quoted or unquoted form, whichever matched: url( '#a' ) and
    // url(#a) both give "#a".
    const int quoted = match.hasCaptured(1) ? 1 : match.hasCaptured(2) ? 2 : 3;
    if (!reference(match.capturedView(quoted).trimmed()))
      return false;
  }
  return true;
}

// Declarations in a style attribute or a <style> element: the refused properties and @import.
bool TScanner::css(QStringView text) {
  static const QRegularExpression comment(QStringLiteral(R"(/\*.*?(\*/|$))"),
                                          QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression declaration(QStringLiteral(R"((?<![\w-])([A-Za-z-]+)\s*:\s*([^;{}]*))"));
  const QString plain = text.toString().remove(comment);
  if (plain.contains(u"@import", Qt::CaseInsensitive))
    return refuse(QStringLiteral("The picture's style imports another file (@import, line %1); an SVG picture "
                                 "must hold everything it shows.")
                      .arg(line()));
  for (const QRegularExpressionMatch& match : declaration.globalMatch(plain))
    if (!property(match.capturedView(1).toString().toLower(), match.capturedView(2)))
      return false;
  return true;
}

// Names from CSS arrive lowercased, names from attributes as written. For a refused property the
// value is lowercased and freed of "!important", so "None !important" passes while
// clip-path="url(#c)" refuses whatever #c is.
bool TScanner::property(QStringView name, QStringView value) {
  if (ColourProperties.contains(name) && !colour(value))
    return false;
  const char16_t* what = whatOf(RefusedProperties, name);
  if (!what)
    return true;
  QString plain = value.trimmed().toString().toLower();
  plain.remove(QStringLiteral("!important"));
  plain = plain.trimmed();
  static const QStringList harmless = {QString(), QStringLiteral("none"), QStringLiteral("normal"),
                                       QStringLiteral("inherit"), QStringLiteral("initial"), QStringLiteral("unset")};
  if (harmless.contains(plain))
    return true;
  return refuse(cannotHold(what, line()));
}

// Colours in the forms of CSS beyond rgb(), rgba(), hsl() and hsla(), which the drawing does
// not read.
bool TScanner::colour(QStringView value) {
  // url(...) is removed first so that text inside a reference is not judged as a colour; the
  // unread functions are matched in any case, so rgb(0 0 0) passes and OKLCH(0.7 0.1 200) is
  // refused with at most 60 characters of the value shown.
  static const QRegularExpression url(QStringLiteral(R"(url\([^)]*\)?)"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression unread(QStringLiteral(R"((?<![\w-])(?:hwb|lab|lch|oklab|oklch|color)\s*\()"),
                                         QRegularExpression::CaseInsensitiveOption);
  const QString plain = value.toString().remove(url).trimmed();
  if (!plain.contains(unread))
    return true;
  return refuse(QStringLiteral("The picture gives the colour \"%1\" (line %2) in a form this program cannot read; "
                               "give it as #RRGGBB, rgb() or hsl() instead.")
                    .arg(plain.left(60))
                    .arg(line()));
}

// A radial gradient's focal point (fx, fy) away from its centre (cx, cy, 50% by default), or a focal
// radius (fr) other than 0, has no form in a drawable: the gradient is refused where something
// refers to it.
void TScanner::focalPoint(const QXmlStreamAttributes& attributes, const QString& id) {
  // An absent attribute is a null view, and an absent centre counts as 50%. In box units fx="0.5"
  // matches the default centre; in userSpaceOnUse cx="50" and fx="50%" differ and refuse the
  // gradient. Only the first differing axis is noted.
  const auto value = [&attributes](const char* name) { return attributes.value(QLatin1StringView(name)); };
  const bool userSpace = value("gradientUnits").trimmed() == u"userSpaceOnUse";
  const std::pair<const char*, const char*> axes[] = {{"cx", "fx"}, {"cy", "fy"}};
  for (const auto& [centre, focus] : axes) {
    const QStringView centreValue = value(centre).isNull() ? QStringView(u"50%") : value(centre);
    if (!value(focus).isNull() && !sameCoordinate(centreValue, value(focus), userSpace)) {
      FReferences.Refuse(id, cannotHold(u"a radial gradient whose focal point is not its centre (fx, fy)", line()));
      return;
    }
  }
  // Only fr matters here; "0%" or "0px" equal "0" and pass.
  if (!value("fr").isNull() && !sameCoordinate(value("fr"), u"0", userSpace))
    FReferences.Refuse(id, cannotHold(u"a radial gradient with a focal radius (fr)", line()));
}

// When a <style> closes, its collected text is checked as CSS and then for url(...) references
// before the element is closed.
bool TScanner::endElement() {
  if (FInStyle && !(css(FStyleText) && urls(FStyleText)))
    return false;
  FInStyle = false;
  FStyleText.clear();
  FReferences.Close();
  --FDepth;
  return true;
}

// All text, whitespace included, counts toward the open element's bytes.
bool TScanner::characters() {
  FReferences.AddBytes(FReader.text().size());
  if (FInStyle)
    FStyleText += FReader.text();
  return true;
}

}  // namespace

// The size is checked before any parsing; the MB figure is an integer division, 8 for 8 MiB.
TSvgScan scanSvg(const QByteArray& bytes) {
  if (bytes.size() > MaxSvgFileBytes)
    return {QStringLiteral("The file has %1 bytes, more than the %2 MB an SVG picture may have.")
                .arg(bytes.size())
                .arg(MaxSvgFileBytes / (1024 * 1024)),
            {}, {}, {}};
  return TScanner(bytes).Run();
}
