/*
 * Turns the static size tables into the catalogues the rest of the program reads. InitSizeInfos
 * fills the global SizeGroups from the classic rows. The per-set entry lists, the drawable lists
 * and the group infos are built on first call into function-local statics and returned by
 * reference. setEntries sorts each set's rows by group, and fileCountOf, groupsOfSet and
 * namesAppStoreIcon all read that one list. groupOfRatio and holdsiOSAppIcons work on SizeGroups
 * entries, so groupOfRatio finds nothing until InitSizeInfos has run.
 */
#include "catalogue/SizeInfo.h"

#include <algorithm>

std::array<TSizeInfos, SizeGroupCount> SizeGroups;

namespace {

// Splits a cell of space-separated names, skipping empty parts, so an empty cell or repeated
// spaces give no empty names.
QStringList namesOf(const char* cell) {
  return QString::fromLatin1(cell).split(u' ', Qt::SkipEmptyParts);
}

TSetEntry entryOf(const sizetables::TSizeRow& row) {
  TSetEntry e;
  e.Group = row.Group;
  e.Width = row.Width;
  e.Height = row.Height;
  e.Dark = row.Dark;
  e.AppStoreIcon = row.AppStoreIcon;
  e.AndroidNames = namesOf(row.Android);
  e.iPhoneNames = namesOf(row.iPhone);
  e.iPadNames = namesOf(row.iPad);
  e.iOSNames = namesOf(row.iOS);
  return e;
}

// A table's rows as entries, group by group in index order (rows of one group keep their order).
template <std::size_t N>
QList<TSetEntry> entriesOf(const sizetables::TSizeRow (&rows)[N]) {
  QList<TSetEntry> entries;
  for (const sizetables::TSizeRow& row : rows)
    entries.append(entryOf(row));
  // A stable sort keeps table order inside a group: rows a, b, c of groups 2, 0, 2 come out as b,
  // a, c.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TSetEntry& a, const TSetEntry& b) { return a.Group < b.Group; });
  return entries;
}

template <std::size_t N>
QList<TDrawableEntry> drawablesOf(const sizetables::TDrawableRow (&rows)[N]) {
  QList<TDrawableEntry> entries;
  for (const sizetables::TDrawableRow& row : rows)
    entries.append({QString::fromLatin1(row.Word), QString::fromLatin1(row.Android), row.Group, row.Fallback, row.Dark});
  return entries;
}

QList<TGroupInfo> groupInfos() {
  QList<TGroupInfo> groups;
  for (const sizetables::TGroupRow& row : sizetables::GroupRows) {
    TGroupInfo g;
    g.Key = QString::fromLatin1(row.Key);
    g.Width = row.Width;
    g.Height = row.Height;
    g.Word = QString::fromLatin1(row.Word);
    g.DarkKey = QString::fromLatin1(row.DarkKey);
    g.InPoints = row.InPoints;
    groups.append(g);
  }
  return groups;
}

}  // namespace

void InitSizeInfos() {
  // Clearing first lets repeated calls rebuild the groups instead of appending duplicates.
  for (TSizeInfos& group : SizeGroups)
    group.clear();
  // Rows are appended in table order, so each group's first row in the table becomes its first
  // entry.
  for (const sizetables::TSizeRow& row : sizetables::ClassicRows)
    SizeGroups[row.Group].append(TSizeInfo::Create(row.Width, row.Height, QString::fromLatin1(row.iPhone),
                                                   QString::fromLatin1(row.iPad), QString::fromLatin1(row.Android)));
}

const TGroupInfo& groupInfo(int group) {
  // Built once on the first call; group must be below the number of group rows.
  static const QList<TGroupInfo> groups = groupInfos();
  return groups.at(group);
}

const QList<TSetEntry>& setEntries(TFileSet set) {
  static const QList<TSetEntry> classic = entriesOf(sizetables::ClassicRows);
  static const QList<TSetEntry> current = entriesOf(sizetables::CurrentRows);
  // Any set other than Current gets the classic list.
  return set == TFileSet::Current ? current : classic;
}

const QList<TDrawableEntry>& drawableEntries(TFileSet set) {
  static const QList<TDrawableEntry> none;
  static const QList<TDrawableEntry> current = drawablesOf(sizetables::CurrentDrawableRows);
  // The classic set has no drawables, so it gets an empty list.
  return set == TFileSet::Current ? current : none;
}

int fileCountOf(TFileSet set) {
  return int(setEntries(set).size());
}

QList<int> groupsOfSet(TFileSet set) {
  QList<int> groups;
  // Collects each group once and then sorts: entries of groups 1, 1, 0 and a drawable of group 14
  // give 0, 1, 14.
  for (const TSetEntry& e : setEntries(set))
    if (!groups.contains(e.Group))
      groups.append(e.Group);
  for (const TDrawableEntry& d : drawableEntries(set))
    if (!groups.contains(d.Group))
      groups.append(d.Group);
  std::sort(groups.begin(), groups.end());
  return groups;
}

bool namesAppStoreIcon(TFileSet set) {
  for (const TSetEntry& e : setEntries(set))
    if (e.AppStoreIcon)
      return true;
  return false;
}

bool isiOSAppIconName(const QString& name) {
  // Case-insensitive substring test, so "iPad_SpotLight80" matches "Spotlight".
  for (const char* part : {"AppIcon", "Spotlight", "Setting"})
    if (name.contains(QLatin1String(part), Qt::CaseInsensitive))
      return true;
  return false;
}

bool holdsiOSAppIcons(const TSizeInfos& group) {
  for (const TSizeInfo& e : group)
    if (isiOSAppIconName(e.iPhoneName) || isiOSAppIconName(e.iPadName))
      return true;
  return false;
}

const TSizeInfos* groupOfRatio(qint32 width, qint32 height) {
  for (const TSizeInfos& group : SizeGroups)
    if (!group.isEmpty() && group.constFirst().Width == width && group.constFirst().Height == height)
      return &group;
  return nullptr;
}
