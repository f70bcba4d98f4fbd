/*
 * Reads the CSS of an SVG picture. Comments are stripped first, then a style text is split into
 * name and value pairs, and a sheet is cut into top-level rules whose simple selectors are each
 * filed in FByKey under one key. Match looks only in the buckets the element could hit: "*", its
 * name, each of its classes and its id. It then orders the matching rules by specificity and then
 * by sheet order, and joins their declarations in that order.
 */
#include "vector/SvgCss.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace {

QString withoutComments(QStringView text) {
  QString plain;
  plain.reserve(text.size());
  qsizetype at = 0;
  while (at < text.size()) {
    const qsizetype open = text.indexOf(u"/*", at);
    if (open < 0) {
      plain += text.sliced(at);
      break;
    }
    plain += text.sliced(at, open - at);
    const qsizetype close = text.indexOf(u"*/", open + 2);
    at = close < 0 ? text.size() : close + 2;
  }
  return plain;
}

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_'; }

qsizetype nameEnd(QStringView text, qsizetype at) {
  while (at < text.size() && isNameChar(text[at]))
    ++at;
  return at;
}

}  // namespace

TCssDeclarations cssDeclarations(QStringView text) {
  TCssDeclarations declarations;
  const QString plain = withoutComments(text);
  for (QStringView part : QStringView(plain).split(u';')) {
    const qsizetype colon = part.indexOf(u':');
    // Skips a part with no colon or with nothing before it, such as "" between two semicolons.
    if (colon <= 0)
      continue;
    const QString name = part.first(colon).trimmed().toString().toLower();
    QString value = part.sliced(colon + 1).trimmed().toString();
    const qsizetype important = value.indexOf(u"!important", 0, Qt::CaseInsensitive);
    if (important >= 0)
      value = value.first(important).trimmed();
    // A name with a space or any other character outside letters, digits, "-" and "_" drops the
    // whole declaration.
    if (!name.isEmpty() && nameEnd(name, 0) == name.size())
      declarations.append({name, value});
  }
  return declarations;
}

namespace {

struct TParsedSelector {
  QString Element, Id;
  QStringList Classes;
};

// A compound of simple selectors; nullopt for any other selector.
std::optional<TParsedSelector> parseSelector(QStringView text) {
  TParsedSelector selector;
  qsizetype at = 0;
  // A leading "*" and an element name exclude each other. After either, only ".name" and "#name"
  // may follow, and a later id replaces an earlier one.
  if (!text.isEmpty() && text[0] == u'*')
    at = 1;
  else if (nameEnd(text, 0) > 0)
    selector.Element = text.first(at = nameEnd(text, 0)).toString();
  while (at < text.size()) {
    const QChar kind = text[at];
    const qsizetype end = nameEnd(text, at + 1);
    if ((kind != u'.' && kind != u'#') || end == at + 1)
      return std::nullopt;
    const QString name = text.sliced(at + 1, end - at - 1).toString();
    if (kind == u'.')
      selector.Classes.append(name);
    else
      selector.Id = name;
    at = end;
  }
  // Empty text reaches this point without entering the loop. A lone "*" passes with every field
  // empty, so it matches any element.
  if (text.isEmpty())
    return std::nullopt;
  return selector;
}

// Where the next rule or at-rule after `at` ends: after its block, or after the ";" of an at-rule
// without one; blocks nest.
qsizetype blockEnd(QStringView text, qsizetype at) {
  int depth = 0;
  for (; at < text.size(); ++at) {
    if (text[at] == u';' && depth == 0)
      return at + 1;
    if (text[at] == u'{')
      ++depth;
    // Testing "<= 0" ends at a stray "}" outside any block too, so a broken sheet still makes
    // progress.
    if (text[at] == u'}' && --depth <= 0)
      return at + 1;
  }
  return at;
}

}  // namespace

void TCssSheet::Add(QStringView text) {
  const QString plain = withoutComments(text);
  const QStringView sheet(plain);
  qsizetype at = 0;
  while (at < sheet.size()) {
    const qsizetype end = blockEnd(sheet, at);
    const QStringView rule = sheet.sliced(at, end - at).trimmed();
    const qsizetype open = rule.indexOf(u'{');
    // At-rules and pieces without a name before "{" or a closing "}" are skipped whole.
    if (!rule.startsWith(u'@') && open > 0 && rule.endsWith(u'}'))
      addRule(rule.first(open), rule.sliced(open + 1, rule.size() - open - 2));
    at = end;
  }
}

void TCssSheet::addRule(QStringView selectors, QStringView body) {
  // Every selector of one comma list shares the body's single parsed entry. That entry is stored
  // only when at least one selector is kept, so the index stays in step with FDeclarations.
  const int declarations = int(FDeclarations.size());
  bool used = false;
  for (QStringView each : selectors.split(u',')) {
    const std::optional<TParsedSelector> parsed = parseSelector(each.trimmed());
    if (!parsed)
      continue;
    // Example: "rect.a#b" scores 10000 + 100 + 1 = 10101, and ".a.b" scores 200.
    TSelector selector{parsed->Element, parsed->Id, parsed->Classes,
                       (parsed->Id.isEmpty() ? 0 : 10000) + 100 * int(parsed->Classes.size()) +
                           (parsed->Element.isEmpty() ? 0 : 1)};
    // Each rule is filed under exactly one key, its id first. A rule can only match an element
    // that carries that key, so Match finds it through that key alone.
    const QString key = !selector.Id.isEmpty()        ? QStringLiteral("#") + selector.Id
                        : !selector.Classes.isEmpty() ? QStringLiteral(".") + selector.Classes.first()
                        : !selector.Element.isEmpty() ? selector.Element
                                                      : QStringLiteral("*");
    FByKey[key].push_back(int(FRules.size()));
    FRules.push_back({std::move(selector), int(FRules.size()), declarations});
    used = true;
  }
  if (used)
    FDeclarations.push_back(cssDeclarations(body));
}

void TCssSheet::candidates(const QString& key, QStringView element, const QStringList& classes, QStringView id,
                           std::vector<const TRule*>& into) const {
  const auto found = FByKey.constFind(key);
  if (found == FByKey.constEnd())
    return;
  FExamined += qint64(found->size());
  for (int index : *found) {
    const TSelector& selector = FRules[index].Selector;
    const bool matches = (selector.Element.isEmpty() || selector.Element == element) &&
                         (selector.Id.isEmpty() || selector.Id == id) &&
                         std::all_of(selector.Classes.begin(), selector.Classes.end(),
                                     [&classes](const QString& name) { return classes.contains(name); });
    if (matches)
      into.push_back(&FRules[index]);
  }
}

TCssDeclarations TCssSheet::Match(QStringView element, const QStringList& classes, QStringView id) const {
  std::vector<const TRule*> rules;
  candidates(QStringLiteral("*"), element, classes, id, rules);
  candidates(element.toString(), element, classes, id, rules);
  // Repeated classes are merged, so no bucket is read twice and no rule is added twice.
  for (const QString& name : QSet<QString>(classes.begin(), classes.end()))
    candidates(QStringLiteral(".") + name, element, classes, id, rules);
  if (!id.isEmpty())
    candidates(QStringLiteral("#") + id.toString(), element, classes, id, rules);
  // Order values are distinct, so the unstable sort still gives one fixed result.
  std::sort(rules.begin(), rules.end(), [](const TRule* a, const TRule* b) {
    return std::pair(a->Selector.Specificity, a->Order) < std::pair(b->Selector.Specificity, b->Order);
  });
  TCssDeclarations declarations;
  for (const TRule* rule : rules)
    declarations += FDeclarations[rule->Declarations];
  return declarations;
}
