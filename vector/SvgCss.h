#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>
#include <vector>

// The CSS an SVG picture carries: declarations in a style attribute, and the rules of <style>
// elements whose selectors are simple: an element name, .class, #id, * and their compounds
// ("rect.a#b"), in comma lists. A rule whose selectors are all of another kind (descendants,
// attributes, pseudo-classes...), an at-rule and text that is no CSS are left out; nothing in a
// style sheet stops the picture.

using TCssDeclarations = QList<std::pair<QString, QString>>;  // property (lower case), value

// "fill: red; stroke: blue" as its declarations, in order; comments and !important dropped.
TCssDeclarations cssDeclarations(QStringView text);

class TCssSheet {
public:
  // Adds the rules of a <style> element's text, after those already added.
  void Add(QStringView text);
  // The declarations that apply to an element, in the order they apply (lower specificity first,
  // then the order of the sheet).
  TCssDeclarations Match(QStringView element, const QStringList& classes, QStringView id) const;
  bool IsEmpty() const { return FRules.empty(); }
  // How many rules Match has looked at so far, matching or not (for the callers' limits).
  qint64 Examined() const { return FExamined; }

private:
  struct TSelector {
    QString Element;  // empty: any
    QString Id;
    QStringList Classes;
    int Specificity = 0;
  };
  struct TRule {
    TSelector Selector;
    int Order = 0;
    int Declarations = 0;  // index into FDeclarations
  };
  void addRule(QStringView selectors, QStringView body);
  void candidates(const QString& key, QStringView element, const QStringList& classes, QStringView id,
                  std::vector<const TRule*>& into) const;

  std::vector<TCssDeclarations> FDeclarations;
  std::vector<TRule> FRules;
  QHash<QString, std::vector<int>> FByKey;
  mutable qint64 FExamined = 0;  // "#id", ".class", "element" or "*": rule indices
};
