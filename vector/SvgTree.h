#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

// An SVG file read into elements for the drawing (SvgDraw), once the scan has accepted it: each
// element's local name, its properties and attributes by local name (presentation attributes, then
// the rules of the file's <style> elements, then its style attribute, each overriding the one
// before), its children, and the text of <text> and <tspan> elements as children of their own.
struct TSvgNode {
  QString Name;  // empty: a run of text
  QString Text;
  QHash<QString, QString> Properties;
  std::vector<int> Children;
};

struct TSvgTree {
  QString Problem;              // empty when the tree was read
  std::vector<TSvgNode> Nodes;  // the root element first
  QHash<QString, int> Ids;      // the first element of each id

  const TSvgNode* ById(const QString& id) const;
  QString Value(int node, const QString& name) const { return Nodes[node].Properties.value(name); }
};

// The most declarations the style sheet may give the elements, and rules it may look at for them,
// in all: a sheet whose rules match every element of a large picture must not take long.
constexpr qint64 MaxSvgStyleDeclarations = 4000000;

TSvgTree readSvgTree(const QByteArray& bytes);
