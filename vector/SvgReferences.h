#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

// The elements of an SVG file and the references between them, noted by the scan as it reads
// (SvgScan), and what they amount to once the file is read:
// - a reference to an element that must not be referred to (a clip path, a symbol...) refuses the
//   picture with that element's problem;
// - every <use> (and <tref>) is replaced by the elements it copies, and the picture as drawn must
//   stay within MaxSvgDrawnElements elements, MaxSvgDrawnBytes bytes of attributes and text and
//   MaxSvgDepth levels, so that no small file repeats its shapes beyond measure;
// - a chain of references that comes back to where it began (a <use> inside what it copies, two
//   gradients that inherit from each other) is refused, as its drawing would never end.
// An id held by several elements refers to all of them. Hyperlinks (<a>) refer to nothing drawn.
class TSvgReferences {
public:
  // An element begins inside the one open (the first has none), and ends.
  void Open(QStringView element, qint64 line);
  void Close();
  // About the open element: bytes of its attributes or text, its id, the id its href names.
  void AddBytes(qint64 count);
  void SetId(const QString& id);
  void Link(const QString& id);
  // A reference to an id from anywhere (href, url(#id)).
  void Refer(const QString& id);
  // An element that refuses the picture with this problem where something refers to its id.
  void Refuse(const QString& id, const QString& problem);

  // The first problem of the file once read; empty when there is none.
  QString Problem() const;

private:
  struct TElement {
    int Parent = -1;
    qint64 Line = 0;
    qint64 Bytes = 0;
    bool Copies = false;    // <use>, <tref>: draws what it links to
    bool Hyperlink = false; // <a>: its link draws nothing
    QString Id;
    QString Link;
    std::vector<int> Children;
  };
  // What an element amounts to as drawn: elements, bytes and levels, itself included.
  struct TDrawn {
    qint64 Elements = 0;
    qint64 Bytes = 0;
    int Levels = 0;
  };
  enum class TVisit { New, Open, Done };
  class TExpansion;

  std::vector<TElement> FElements;
  std::vector<int> FOpen;
  QHash<QString, std::vector<int>> FIds;
  std::vector<QString> FReferred;
  QHash<QString, QString> FRefused;
};
