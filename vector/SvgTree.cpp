/*
 * Builds a TSvgTree from XML in one streaming pass. TTreeReader appends each element to Nodes in
 * document order and links it to the element open above it through FOpen. Text inside <text> and
 * <tspan> is stored as unnamed child nodes. The text of a <style> element goes to the sheet when
 * that element closes. Rules and style attributes are merged into Properties only after the whole
 * file is read, so a <style> late in the file reaches earlier elements too.
 */
#include "vector/SvgTree.h"

#include "vector/SvgCss.h"
#include "vector/SvgScan.h"

#include <QXmlStreamReader>

// Returns nullptr for an unknown id.
const TSvgNode* TSvgTree::ById(const QString& id) const {
  const auto found = Ids.constFind(id);
  return found == Ids.constEnd() ? nullptr : &Nodes[*found];
}

namespace {

class TTreeReader {
public:
  explicit TTreeReader(const QByteArray& bytes) : FReader(bytes) {}
  TSvgTree Read();

private:
  void startElement();
  void endElement();
  void characters();
  void applyStyles();
  bool applyStyle(TSvgNode& node);

  QXmlStreamReader FReader;
  TSvgTree FTree;
  TCssSheet FSheet;
  std::vector<int> FOpen;
  QString FStyleText;
  qint64 FDeclarations = 0;
};

TSvgTree TTreeReader::Read() {
  // Stops at the first problem, such as the depth limit.
  while (!FReader.atEnd() && FTree.Problem.isEmpty()) {
    switch (FReader.readNext()) {
    case QXmlStreamReader::StartElement:
      startElement();
      break;
    case QXmlStreamReader::EndElement:
      endElement();
      break;
    case QXmlStreamReader::Characters:
      characters();
      break;
    default:
      break;
    }
  }
  // A file with no element counts as unreadable, as does any XML error.
  if (FReader.hasError() || FTree.Nodes.empty())
    FTree.Problem = QStringLiteral("The SVG picture cannot be read.");
  if (FTree.Problem.isEmpty())
    applyStyles();
  return std::move(FTree);
}

void TTreeReader::startElement() {
  // Checked before the push, so FOpen never holds more than MaxSvgDepth elements.
  if (FOpen.size() >= size_t(MaxSvgDepth)) {
    FTree.Problem = QStringLiteral("The picture's elements are nested more than %1 deep.").arg(MaxSvgDepth);
    return;
  }
  const int index = int(FTree.Nodes.size());
  TSvgNode node;
  node.Name = FReader.name().toString();
  for (const QXmlStreamAttribute& attribute : FReader.attributes())
    node.Properties.insert(attribute.name().toString(), attribute.value().toString());
  const QString id = node.Properties.value(QStringLiteral("id"));
  // For a repeated id, the first element keeps it.
  if (!id.isEmpty() && !FTree.Ids.contains(id))
    FTree.Ids.insert(id, index);
  if (!FOpen.empty())
    FTree.Nodes[FOpen.back()].Children.push_back(index);
  FTree.Nodes.push_back(std::move(node));
  FOpen.push_back(index);
  // The gathered <style> text is reset whenever an element starts or ends, so only text after the
  // last such event reaches the sheet.
  FStyleText.clear();
}

void TTreeReader::endElement() {
  if (FOpen.empty())
    return;
  if (FTree.Nodes[FOpen.back()].Name == u"style")
    FSheet.Add(FStyleText);
  FStyleText.clear();
  FOpen.pop_back();
}

// Text is kept inside <text> and <tspan> only, and gathered for <style>.
void TTreeReader::characters() {
  if (FOpen.empty())
    return;
  const QString& name = FTree.Nodes[FOpen.back()].Name;
  if (name == u"style") {
    FStyleText += FReader.text();
    return;
  }
  if (name != u"text" && name != u"tspan")
    return;
  // An empty Name is what marks this node as text rather than an element.
  TSvgNode run;
  run.Text = FReader.text().toString();
  FTree.Nodes[FOpen.back()].Children.push_back(int(FTree.Nodes.size()));
  FTree.Nodes.push_back(std::move(run));
}

void TTreeReader::applyStyles() {
  for (TSvgNode& node : FTree.Nodes)
    if (!node.Name.isEmpty() && !applyStyle(node)) {
      FTree.Problem = QStringLiteral("The picture's style sheet is too large for the picture: its rules would "
                                     "be looked at more than %1 times.")
                          .arg(MaxSvgStyleDeclarations);
      return;
    }
}

bool TTreeReader::applyStyle(TSvgNode& node) {
  TCssDeclarations declarations;
  if (!FSheet.IsEmpty()) {
    const QString names = node.Properties.value(QStringLiteral("class")).simplified();
    const QStringList classes = names.split(u' ', Qt::SkipEmptyParts);
    declarations = FSheet.Match(node.Name, classes, node.Properties.value(QStringLiteral("id")));
  }
  // The style attribute comes after the sheet's declarations and each is inserted in turn, so for
  // one name the later value wins over the earlier one and over the attribute.
  declarations += cssDeclarations(node.Properties.value(QStringLiteral("style")));
  // The count runs across all elements and adds the rules the sheet examined. Going past
  // MaxSvgStyleDeclarations fails the whole tree.
  FDeclarations += declarations.size();
  if (FDeclarations + FSheet.Examined() > MaxSvgStyleDeclarations)
    return false;
  for (const auto& [name, value] : declarations)
    node.Properties.insert(name, value);
  return true;
}

}  // namespace

TSvgTree readSvgTree(const QByteArray& bytes) { return TTreeReader(bytes).Read(); }
