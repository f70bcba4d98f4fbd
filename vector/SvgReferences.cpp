/*
 * Builds a tree of the scanned elements as the scan opens and closes them, and measures what the
 * picture amounts to once references are followed. Open and Close keep FOpen, a stack of indices
 * into FElements, and AddBytes, SetId and Link act on its top, so they belong between an Open and
 * its Close. Problem first returns the problem of a refused id that is referred to, checked in the
 * order of the references, and otherwise runs TExpansion: a depth-first walk from element 0 that
 * marks elements and ids New, Open or Done to catch loops and sums elements, bytes and levels
 * through children and copied links.
 */
#include "vector/SvgReferences.h"

#include "vector/SvgScan.h"

#include <algorithm>

// The parent is the top of the stack, or -1 for the first element; the new index goes into the
// parent's Children and onto the stack, so the calls that follow apply to this element.
void TSvgReferences::Open(QStringView element, qint64 line) {
  TElement added;
  added.Parent = FOpen.empty() ? -1 : FOpen.back();
  added.Line = line;
  added.Copies = element == u"use" || element == u"tref";
  added.Hyperlink = element == u"a";
  const int index = int(FElements.size());
  FElements.push_back(std::move(added));
  if (!FOpen.empty())
    FElements[FOpen.back()].Children.push_back(index);
  FOpen.push_back(index);
}

// A Close with no open element is ignored.
void TSvgReferences::Close() {
  if (!FOpen.empty())
    FOpen.pop_back();
}

void TSvgReferences::AddBytes(qint64 count) {
  if (!FOpen.empty())
    FElements[FOpen.back()].Bytes += count;
}

// An id may be held by several elements: each one is appended to FIds[id], so a reference to the
// id measures them all. An id given outside any element is dropped.
void TSvgReferences::SetId(const QString& id) {
  if (FOpen.empty())
    return;
  FElements[FOpen.back()].Id = id;
  FIds[id].push_back(FOpen.back());
}

void TSvgReferences::Link(const QString& id) {
  if (!FOpen.empty())
    FElements[FOpen.back()].Link = id;
}

// Every reference is kept, duplicates included; Problem checks them in this order.
void TSvgReferences::Refer(const QString& id) { FReferred.push_back(id); }

// The first problem noted for an id is the one reported; later ones are ignored.
void TSvgReferences::Refuse(const QString& id, const QString& problem) {
  if (!FRefused.contains(id))
    FRefused.insert(id, problem);
}

// The walk of the drawn elements from the root, each element and each id measured once.
class TSvgReferences::TExpansion {
public:
  // FVisits and FDrawn are index-aligned with FElements, every element starting New with zero
  // measures.
  explicit TExpansion(const TSvgReferences& references)
      : FReferences(references), FVisits(references.FElements.size(), TVisit::New),
        FDrawn(references.FElements.size()) {}

  QString Run();

private:
  bool visit(int index, int level);
  bool visitId(const QString& id, int level, TDrawn& sum);
  bool tooDeep(int level, const TDrawn& drawn);
  static void add(TDrawn& sum, const TDrawn& part);

  const TSvgReferences& FReferences;
  std::vector<TVisit> FVisits;
  std::vector<TDrawn> FDrawn;
  QHash<QString, TVisit> FIdVisits;
  QHash<QString, TDrawn> FIdDrawn;
  QString FProblem;
};

static QString nestedTooDeep() {
  return QStringLiteral("The picture's elements are nested more than %1 deep once its references are followed.")
      .arg(MaxSvgDepth);
}

// Sums that stop growing far above every limit, so that repeated copies cannot overflow them.
void TSvgReferences::TExpansion::add(TDrawn& sum, const TDrawn& part) {
  // The cap of 2^50 is far above MaxSvgDrawnElements and MaxSvgDrawnBytes, so a capped sum still
  // fails its limit, and adding two capped sums stays inside qint64.
  constexpr qint64 ceiling = qint64(1) << 50;
  sum.Elements = std::min(ceiling, sum.Elements + part.Elements);
  sum.Bytes = std::min(ceiling, sum.Bytes + part.Bytes);
}

// Levels counts the element and everything below it, so the deepest level reached is level +
// Levels - 1; at level 60 with Levels 6 that is 65, beyond a MaxSvgDepth of 64.
bool TSvgReferences::TExpansion::tooDeep(int level, const TDrawn& drawn) {
  if (level + drawn.Levels - 1 <= MaxSvgDepth)
    return false;
  FProblem = nestedTooDeep();
  return true;
}

QString TSvgReferences::TExpansion::Run() {
  // With no elements nothing is measured and the problem stays empty; the limits are checked only
  // after the whole walk succeeds.
  if (FReferences.FElements.empty() || !visit(0, 1))
    return FProblem;
  const TDrawn& drawn = FDrawn[0];
  if (drawn.Elements > MaxSvgDrawnElements)
    return QStringLiteral("The picture draws more than %1 elements once its <use> elements are replaced by what "
                          "they copy.")
        .arg(MaxSvgDrawnElements);
  if (drawn.Bytes > MaxSvgDrawnBytes)
    return QStringLiteral("The picture draws more than %1 MB of shapes and text once its <use> elements are "
                          "replaced by what they copy.")
        .arg(MaxSvgDrawnBytes / (1024 * 1024));
  return {};
}

// Measures an element (level 1 is the root's); false with the problem when it is part of a loop
// or too deep.
bool TSvgReferences::TExpansion::visit(int index, int level) {
  // A measured element reached again through another reference reuses its measure, but its depth
  // depends on where it is reached, so the depth is checked again.
  if (FVisits[index] == TVisit::Done)
    return !tooDeep(level, FDrawn[index]);
  const TElement& element = FReferences.FElements[index];
  // Open means the element is reached again while its own walk is still under way, which is a
  // loop; the level guard stops the recursion one level past the limit, where tooDeep would fail
  // anyway.
  if (FVisits[index] == TVisit::Open || level > MaxSvgDepth + 1) {
    FProblem = FVisits[index] == TVisit::Open
                   ? QStringLiteral("The picture's element on line %1 refers to itself through what it refers to.")
                         .arg(element.Line)
                   : nestedTooDeep();
    return false;
  }
  FVisits[index] = TVisit::Open;
  // The element counts itself: one element, its own bytes, one level.
  TDrawn drawn{1, element.Bytes, 1};
  for (int child : element.Children) {
    if (!visit(child, level + 1))
      return false;
    add(drawn, FDrawn[child]);
    drawn.Levels = std::max(drawn.Levels, FDrawn[child].Levels + 1);
  }
  // Links other than hyperlinks are walked so that loops and depth through them are caught, but
  // only a copying element adds what it links to.
  if (!element.Link.isEmpty() && !element.Hyperlink) {
    TDrawn linked;
    if (!visitId(element.Link, level + 1, linked))
      return false;
    if (element.Copies) {
      add(drawn, linked);
      drawn.Levels = std::max(drawn.Levels, linked.Levels + 1);
    }
  }
  // An element is marked Done only when all its children and its link have passed.
  FDrawn[index] = drawn;
  FVisits[index] = TVisit::Done;
  return !tooDeep(level, drawn);
}

// Measures every element of an id, once for the id.
bool TSvgReferences::TExpansion::visitId(const QString& id, int level, TDrawn& sum) {
  // All elements of the id are visited at the same level; their elements and bytes add up and the
  // deepest of them gives Levels. An id no element holds measures zero.
  const TVisit state = FIdVisits.value(id, TVisit::New);
  if (state == TVisit::Done) {
    sum = FIdDrawn.value(id);
    return !tooDeep(level, sum);
  }
  // The id is reached again while its own elements are still being visited.
  if (state == TVisit::Open) {
    FProblem = QStringLiteral("The picture's element \"%1\" refers to itself through what it refers to.").arg(id);
    return false;
  }
  FIdVisits.insert(id, TVisit::Open);
  for (int index : FReferences.FIds.value(id)) {
    if (!visit(index, level))
      return false;
    add(sum, FDrawn[index]);
    sum.Levels = std::max(sum.Levels, FDrawn[index].Levels);
  }
  FIdVisits.insert(id, TVisit::Done);
  FIdDrawn.insert(id, sum);
  return true;
}

// Refused ids are reported before any measuring.
QString TSvgReferences::Problem() const {
  for (const QString& id : FReferred)
    if (FRefused.contains(id))
      return FRefused.value(id);
  return TExpansion(*this).Run();
}
