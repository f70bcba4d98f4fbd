/*
 * Checks the size catalogue against tables kept in this test: the classic set, row by row, against
 * SizeGroups and setEntries(TFileSet::Classic), and the current set against CurrentTable, with
 * group keys and words from groupInfo and the drawables from drawableEntries. The tables are
 * compared by position, so an entry the catalogue adds, drops or reorders fails with its group and
 * slot in the trace. Every test that reads SizeGroups or SizeGroupCount calls InitSizeInfos before
 * doing so. The tests that read only setEntries, groupInfo or drawableEntries do not call it.
 */
#include "catalogue/SizeInfo.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The classic set as the program has always made it, row by row. The names become element names
// in the option-set files the IDE reads, so every letter counts ("SpotLight" and "Spotlight" both
// occur, and the 120 x 120 entry carries an iPhone name in its iPad column).
struct ClassicRow {
  // group indexes SizeGroups and matches setEntries' Group; width and height are pixels. A blank
  // name column means no property for that column: TSizeInfo holds it as an empty string, and
  // namesOf turns it into an empty list.
  int group, width, height;
  const char *android, *iPhone, *iPad;
};

// Rows go in group order and, within a group, in the order of SizeGroups[group], because
// EveryEntryHasItsSizeAndPropertyNames walks them with a per-group slot counter and
// setEntries(TFileSet::Classic) must match them row for row. Groups run 0 to 12, so 13 groups are
// expected; group 0 has 21 rows and the table 53. The first row of a group is its largest and
// gives the group's key, e.g. 2688_1242 for group 1.
const ClassicRow ClassicTable[] = {
    {0, 180, 180, "", "iPhone_AppIcon180", ""},
    {0, 152, 152, "", "", "iPad_AppIcon152"},
    {0, 76, 76, "", "", "iPad_AppIcon76"},
    {0, 120, 120, "", "iPhone_Spotlight120", "iPhone_AppIcon120"},
    {0, 57, 57, "", "iPhone_AppIcon57", ""},
    {0, 60, 60, "", "iPhone_AppIcon60", ""},
    {0, 29, 29, "", "iPhone_Spotlight29", "iPad_Setting29"},
    {0, 80, 80, "", "iPhone_Spotlight80", "iPad_SpotLight80"},
    {0, 58, 58, "", "iPhone_Spotlight58", "iPad_Setting58"},
    {0, 40, 40, "", "iPhone_Spotlight40", "iPad_SpotLight40"},
    {0, 114, 114, "", "iPhone_AppIcon114", ""},
    {0, 100, 100, "", "", "iPad_SpotLight100"},
    {0, 144, 144, "Android_LauncherIcon144", "", "iPad_AppIcon144"},
    {0, 50, 50, "", "", "iPad_SpotLight50"},
    {0, 72, 72, "Android_LauncherIcon72", "", "iPad_AppIcon72"},
    {0, 96, 96, "Android_LauncherIcon96", "", ""},
    {0, 48, 48, "Android_LauncherIcon48", "", ""},
    {0, 36, 36, "Android_LauncherIcon36", "", ""},
    {0, 87, 87, "", "iPhone_AppIcon87", ""},
    {0, 83, 83, "", "", "iPad_AppIcon83_5"},
    {0, 167, 167, "", "", "iPad_AppIcon167"},
    {1, 2688, 1242, "", "iPhone_Launch2688x1242", ""},
    {1, 2436, 1125, "", "iPhone_Launch2436", ""},
    {1, 1792, 828, "", "iPhone_Launch1792", ""},
    {2, 2208, 1242, "", "iPhone_Launch2208", ""},
    {2, 1136, 640, "", "iPhone_Launch1136x640", ""},
    {2, 1334, 750, "", "iPhone_Launch1334", ""},
    {3, 470, 320, "Android_SplashImage470", "", ""},
    {4, 2388, 1668, "", "", "iPad_Launch2388x1668"},
    {5, 2048, 1496, "", "", "iPad_Launch2048"},
    {5, 1024, 748, "", "", "iPad_Launch1024"},
    {6, 2732, 2048, "", "", "iPad_Launch2732x2048"},
    {6, 2224, 1668, "", "", "iPad_Launch2224"},
    {6, 2048, 1536, "", "", "iPad_Launch2048x1536"},
    {6, 1024, 768, "", "", "iPad_Launch1024x768"},
    {6, 640, 480, "Android_SplashImage640", "", ""},
    {6, 960, 720, "Android_SplashImage960", "", ""},
    {6, 426, 320, "Android_SplashImage426", "", ""},
    {7, 1536, 2008, "", "", "iPad_Launch1536"},
    {7, 768, 1004, "", "", "iPad_Launch768"},
    {8, 2048, 2732, "", "", "iPad_Launch2048x2732"},
    {8, 1536, 2048, "", "", "iPad_Launch1536x2048"},
    {8, 768, 1024, "", "", "iPad_Launch768x1024"},
    {8, 1668, 2224, "", "", "iPad_Launch1668"},
    {9, 1668, 2388, "", "", "iPad_Launch1668x2388"},
    {10, 640, 960, "", "iPhone_Launch640", ""},
    {10, 320, 480, "", "iPhone_Launch320", ""},
    {11, 1242, 2208, "", "iPhone_Launch1242", ""},
    {11, 750, 1334, "", "iPhone_Launch750", ""},
    {11, 640, 1136, "", "iPhone_Launch640x1136", ""},
    {12, 1242, 2688, "", "iPhone_Launch1242x2688", ""},
    {12, 1125, 2436, "", "iPhone_Launch1125", ""},
    {12, 828, 1792, "", "iPhone_Launch828", ""},
};


// The current set: the IDE's published property names, grouped by the file that serves them.
struct CurrentRow {
  const char* group;  // the group's key
  int width, height;  // pixels; the launch screen's: the scale of its points
  // Set on the launch screen's dark variants; EverySetKeepsTheTableRules allows it only in a group
  // that has a DarkKey.
  bool dark;
  // A cell may name several properties separated by spaces: "iPhone_AppIcon120
  // iPhone_Spotlight120" becomes two names of one 120 x 120 file.
  const char *iPhone, *iPad, *android, *iOS;
};
// Order and count must equal setEntries(TFileSet::Current): 29 rows, which fileCountOf must also
// give. The launch-screen rows carry their scale, 2 or 3, as width and height, matching the "2x"
// and "3x" at the end of their names.
const CurrentRow CurrentTable[] = {
    {"180_180", 180, 180, false, "iPhone_AppIcon180", "", "", ""},
    {"180_180", 167, 167, false, "", "iPad_AppIcon167", "", ""},
    {"180_180", 152, 152, false, "", "iPad_AppIcon152", "", ""},
    {"180_180", 120, 120, false, "iPhone_AppIcon120 iPhone_Spotlight120", "", "", ""},
    {"180_180", 87, 87, false, "iPhone_Setting87", "", "", ""},
    {"180_180", 80, 80, false, "iPhone_Spotlight80", "iPad_SpotLight80", "", ""},
    {"180_180", 60, 60, false, "iPhone_Notification60", "", "", ""},
    {"180_180", 58, 58, false, "iPhone_Setting58", "iPad_Setting58", "", ""},
    {"180_180", 40, 40, false, "iPhone_Notification40", "iPad_Notification40", "", ""},
    {"180_180", 192, 192, false, "", "", "Android_LauncherIcon192", ""},
    {"180_180", 144, 144, false, "", "", "Android_LauncherIcon144", ""},
    {"180_180", 96, 96, false, "", "", "Android_LauncherIcon96", ""},
    {"180_180", 72, 72, false, "", "", "Android_LauncherIcon72", ""},
    {"180_180", 48, 48, false, "", "", "Android_LauncherIcon48", ""},
    {"180_180", 36, 36, false, "", "", "Android_LauncherIcon36", ""},
    {"180_180", 1024, 1024, false, "", "", "", "iOS_AppStore1024"},
    {"470_320", 470, 320, false, "", "", "Android_SplashImage470", ""},
    {"2732_2048", 640, 480, false, "", "", "Android_SplashImage640", ""},
    {"2732_2048", 960, 720, false, "", "", "Android_SplashImage960", ""},
    {"2732_2048", 426, 320, false, "", "", "Android_SplashImage426", ""},
    {"launch_screen", 2, 2, false, "iPhone_Launch2x", "iPad_Launch2x", "", ""},
    {"launch_screen", 3, 3, false, "iPhone_Launch3x", "", "", ""},
    {"launch_screen", 2, 2, true, "iPhone_LaunchDark2x", "iPad_LaunchDark2x", "", ""},
    {"launch_screen", 3, 3, true, "iPhone_LaunchDark3x", "", "", ""},
    {"notification", 96, 96, false, "", "", "Android_NotificationIcon96", ""},
    {"notification", 72, 72, false, "", "", "Android_NotificationIcon72", ""},
    {"notification", 48, 48, false, "", "", "Android_NotificationIcon48", ""},
    {"notification", 36, 36, false, "", "", "Android_NotificationIcon36", ""},
    {"notification", 24, 24, false, "", "", "Android_NotificationIcon24", ""},
};

// SkipEmptyParts makes a blank cell an empty list, so an entry with no property in a column
// compares equal to a column left blank.
QStringList namesOf(const char* cell) { return QString::fromLatin1(cell).split(u' ', Qt::SkipEmptyParts); }

// Every property of an entry in one list; the tests use it to require at least one name per entry
// and no name in two entries.
QStringList allNames(const TSetEntry& e) { return e.AndroidNames + e.iPhoneNames + e.iPadNames + e.iOSNames; }

// Both file sets, for the tests that hold each set to the same rules.
const TFileSet Sets[] = {TFileSet::Classic, TFileSet::Current};

}  // namespace

// The counts the program shows (groups, files) come from the tables, and the classic set has the
// groups and files of the table above.
TEST(Catalogue, CountsAreTheTablesCounts) {
  // SizeGroups and SizeGroupCount are read below, so the catalogue is initialised first.
  InitSizeInfos();
  QList<int> perGroup;
  // perGroup grows to the highest group index plus one and counts the table's rows in each; with
  // the table above that is 13 groups, group 0 holding 21 rows.
  for (const ClassicRow& r : ClassicTable) {
    perGroup.resize(std::max<qsizetype>(perGroup.size(), r.group + 1));
    ++perGroup[r.group];
  }
  EXPECT_EQ(SizeGroupCount, perGroup.size());
  EXPECT_EQ(ClassicFileCount, int(std::size(ClassicTable)));
  EXPECT_EQ(fileCountOf(TFileSet::Classic), ClassicFileCount);
  EXPECT_EQ(fileCountOf(TFileSet::Current), int(std::size(CurrentTable)));
  int total = 0;
  // Each group's size must equal the table's count for it, and the sizes must add up to the file
  // count, so no classic file is in two groups or in none.
  for (int g = 0; g < SizeGroupCount; ++g) {
    EXPECT_EQ(SizeGroups[g].size(), perGroup[g]) << "group " << g;
    total += SizeGroups[g].size();
  }
  EXPECT_EQ(total, ClassicFileCount);
  EXPECT_EQ(groupsOfSet(TFileSet::Classic).size(), SizeGroupCount);
  // Six groups, in this order: 180_180, 470_320 and 2732_2048 are the classic groups of those size
  // keys, then the launch screen and notification groups, then adaptive_icon_background, listed
  // though no set entry uses it.
  QStringList currentKeys;
  for (int g : groupsOfSet(TFileSet::Current))
    currentKeys << groupInfo(g).Key;
  EXPECT_EQ(currentKeys.join(u' '), "180_180 470_320 2732_2048 launch_screen notification adaptive_icon_background");
  // Only the current set, whose table has the 1024 x 1024 iOS_AppStore1024 entry, answers true.
  EXPECT_FALSE(namesAppStoreIcon(TFileSet::Classic));
  EXPECT_TRUE(namesAppStoreIcon(TFileSet::Current));
}

// The groups: the classic ones keep the size keys of their frames (the key of their largest file),
// the two new ones have their own keys and words; no key twice.
TEST(Catalogue, GroupsKeepTheirKeys) {
  // Indexes below SizeGroupCount are the classic groups; the three above them are the extra groups
  // checked by name afterwards.
  InitSizeInfos();
  QSet<QString> keys;
  for (int g = 0; g < AllGroupCount; ++g) {
    const TGroupInfo& info = groupInfo(g);
    // The keys seen so far catch a key used by two groups.
    EXPECT_FALSE(keys.contains(info.Key)) << info.Key.toStdString();
    keys.insert(info.Key);
    // A classic group's key, width and height are those of its first entry (e.g. 2688_1242 for
    // group 1), and it has no word, no dark key and is not in points.
    if (g < SizeGroupCount) {
      const TSizeInfo& first = SizeGroups[g].constFirst();
      EXPECT_EQ(info.Key, QStringLiteral("%1_%2").arg(first.Width).arg(first.Height));
      EXPECT_EQ(info.Width, first.Width);
      EXPECT_EQ(info.Height, first.Height);
      EXPECT_TRUE(info.Word.isEmpty() && info.DarkKey.isEmpty() && !info.InPoints);
    }
  }
  // Exactly three groups beyond the classic ones: launch screen, notification and adaptive
  // background.
  EXPECT_EQ(AllGroupCount, SizeGroupCount + 3);
  const TGroupInfo& launch = groupInfo(LaunchScreenGroup);
  EXPECT_EQ(launch.Key, "launch_screen");
  EXPECT_EQ(launch.Word, "Launch");
  EXPECT_EQ(launch.DarkKey, "launch_screen_dark");
  // InPoints: the entries' width and height are a scale, 2 or 3, not pixels, as CurrentTable's
  // launch-screen rows show.
  EXPECT_TRUE(launch.InPoints);
  const TGroupInfo& notification = groupInfo(NotificationGroup);
  EXPECT_EQ(notification.Key, "notification");
  EXPECT_EQ(notification.Word, "Notification");
  EXPECT_TRUE(notification.DarkKey.isEmpty());
  // Both extra groups are square, so their 2 x 2, 3 x 3 and notification entries pass the ratio
  // check of EverySetKeepsTheTableRules.
  EXPECT_EQ(launch.Width, launch.Height);
  EXPECT_EQ(notification.Width, notification.Height);
  // The adaptive background: a square picture of its own key, without files of its own.
  const TGroupInfo& background = groupInfo(AdaptiveBackgroundGroup);
  EXPECT_EQ(background.Key, "adaptive_icon_background");
  EXPECT_EQ(background.Width, background.Height);
  EXPECT_TRUE(background.Word.isEmpty() && background.DarkKey.isEmpty() && !background.InPoints);
  // No set entry uses the adaptive background group; only the AdaptiveBackground drawable is drawn
  // from it.
  for (TFileSet set : Sets)
    for (const TSetEntry& e : setEntries(set))
      EXPECT_NE(e.Group, AdaptiveBackgroundGroup);
}

// The current set's drawables: the IDE's eight XML drawable properties, in the order they are
// written, each drawn from the group the table names; with the PNG files' properties they are all 43
// file properties of today's IDE. The classic set has none.
TEST(Catalogue, TheCurrentSetsDrawablesAreTheIDEsVectorProperties) {
  // One expected drawable: its word, the property it fills, the key of the group its picture comes
  // from, and its Fallback and Dark flags.
  struct Row {
    const char *word, *property, *group;
    bool fallback, dark;
  };
  // Compared index by index, so this is the order drawableEntries gives. Only the adaptive
  // background and the two dark splashes have Fallback set, and only the dark splashes come from
  // the launch screen group.
  const Row expected[] = {
      {"AdaptiveForeground", "Android_AdaptiveIconForeground", "180_180", false, false},
      {"AdaptiveBackground", "Android_AdaptiveIconBackground", "adaptive_icon_background", true, false},
      {"AdaptiveMonochrome", "Android_AdaptiveIconMonochrome", "180_180", false, false},
      {"Splash", "Android_VectorizedSplash", "180_180", false, false},
      {"SplashDark", "Android_VectorizedSplashDark", "launch_screen", true, true},
      {"SplashV31", "Android_VectorizedSplashV31", "180_180", false, false},
      {"SplashV31Dark", "Android_VectorizedSplashV31Dark", "launch_screen", true, true},
      {"NotificationIcon", "Android_VectorizedNotificationIcon", "180_180", false, false},
  };
  const QList<TDrawableEntry>& entries = drawableEntries(TFileSet::Current);
  ASSERT_EQ(entries.size(), int(std::size(expected)));
  for (int i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(expected[i].word);
    EXPECT_EQ(entries[i].Word, expected[i].word);
    EXPECT_EQ(entries[i].AndroidName, expected[i].property);
    EXPECT_EQ(groupInfo(entries[i].Group).Key, expected[i].group);
    EXPECT_EQ(entries[i].Fallback, expected[i].fallback);
    EXPECT_EQ(entries[i].Dark, expected[i].dark);
  }
  EXPECT_TRUE(drawableEntries(TFileSet::Classic).isEmpty());
  // CurrentTable lists 35 names over its 29 rows; with the 8 drawable properties that makes 43.
  // The set counts each name once, so a drawable property equal to a file's property would lower
  // the count.
  QSet<QString> properties;
  for (const TSetEntry& e : setEntries(TFileSet::Current))
    for (const QString& n : allNames(e))
      properties.insert(n);
  for (const TDrawableEntry& d : entries)
    properties.insert(d.AndroidName);
  EXPECT_EQ(properties.size(), 43);
}

// Rules every set's table keeps: each file is named by some property, no property twice, no two
// files of one name, each file near its group's ratio, the groups in run order.
TEST(Catalogue, EverySetKeepsTheTableRules) {
  for (TFileSet set : Sets) {
    SCOPED_TRACE(int(set));
    // names holds every property seen in this set, files every file name built below; neither may
    // repeat.
    QSet<QString> names, files;
    // The previous entry's group, so entries must come in non-decreasing group order.
    int group = 0;
    for (const TSetEntry& e : setEntries(set)) {
      const TGroupInfo& info = groupInfo(e.Group);
      SCOPED_TRACE(testing::Message() << info.Key.toStdString() << " " << e.Width << "x" << e.Height);
      EXPECT_GE(e.Group, group) << "groups in index order";
      group = e.Group;
      EXPECT_GT(e.Width, 0);
      EXPECT_GT(e.Height, 0);
      EXPECT_FALSE(allNames(e).isEmpty());
      for (const QString& n : allNames(e)) {
        EXPECT_FALSE(names.contains(n)) << n.toStdString();
        names.insert(n);
      }
      // Word, "Dark" for a dark entry, then the size: "LaunchDark 2x2" beside "Launch 2x2".
      // Classic groups have no word, so their files differ by size alone.
      const QString file = QStringLiteral("%1%2 %3x%4").arg(info.Word, e.Dark ? QStringLiteral("Dark") : QString()).arg(e.Width).arg(e.Height);
      EXPECT_FALSE(files.contains(file)) << file.toStdString();
      files.insert(file);
      // Within 1% of the group's ratio: 426 x 320 in the 2732_2048 group gives 1.3313 against
      // 1.3340, a difference of 0.0027 under the allowed 0.0133.
      EXPECT_NEAR(double(e.Width) / e.Height, double(info.Width) / info.Height, 0.01 * info.Width / info.Height);
      EXPECT_TRUE(!e.Dark || !info.DarkKey.isEmpty());
      // AppStoreIcon is set exactly on the 1024 x 1024 entries.
      EXPECT_EQ(e.AppStoreIcon, e.Width == 1024 && e.Height == 1024);
    }
  }
}

// The classic set is today's SizeGroups, entry by entry.
TEST(Catalogue, EveryEntryHasItsSizeAndPropertyNames) {
  InitSizeInfos();
  // slot[g] counts the rows of group g seen so far, so it is the current row's index within
  // SizeGroups[g]; after the loop it must equal the group's size.
  int slot[SizeGroupCount] = {};
  for (const ClassicRow& r : ClassicTable) {
    const int s = slot[r.group]++;
    SCOPED_TRACE(testing::Message() << "group " << r.group << " slot " << s);
    // Stops the test when the table has more rows for a group than the catalogue, before
    // SizeGroups is indexed past its end.
    ASSERT_LT(s, SizeGroups[r.group].size());
    const TSizeInfo& e = SizeGroups[r.group][s];
    EXPECT_EQ(e.Width, r.width);
    EXPECT_EQ(e.Height, r.height);
    // std::string against the row's C string; a blank column is an empty string on both sides.
    EXPECT_EQ(e.AndroidName.toStdString(), r.android);
    EXPECT_EQ(e.iPhoneName.toStdString(), r.iPhone);
    EXPECT_EQ(e.iPadName.toStdString(), r.iPad);
  }
  // A group larger than its table count passes the loop above; this catches it.
  for (int g = 0; g < SizeGroupCount; ++g)
    EXPECT_EQ(SizeGroups[g].size(), slot[g]) << "group " << g << " has entries the table does not list";
  // The set-aware form of the same table, in the same order.
  const QList<TSetEntry>& entries = setEntries(TFileSet::Classic);
  ASSERT_EQ(entries.size(), int(std::size(ClassicTable)));
  for (int i = 0; i < entries.size(); ++i) {
    const ClassicRow& r = ClassicTable[i];
    const TSetEntry& e = entries[i];
    EXPECT_EQ(e.Group, r.group);
    EXPECT_EQ(e.Width, r.width);
    EXPECT_EQ(e.Height, r.height);
    // namesOf turns a blank column into an empty list and a single name into a list of one.
    EXPECT_EQ(e.AndroidNames, namesOf(r.android));
    EXPECT_EQ(e.iPhoneNames, namesOf(r.iPhone));
    EXPECT_EQ(e.iPadNames, namesOf(r.iPad));
    // Classic entries have no iOS property, no dark variant and no AppStoreIcon flag.
    EXPECT_TRUE(e.iOSNames.isEmpty() && !e.Dark && !e.AppStoreIcon);
  }
}

// The current set is the IDE's list, each property under the file of its size; the number in an
// icon's name is its size, a launch image's "2x" its scale.
TEST(Catalogue, TheCurrentSetIsTheIDEsList) {
  const QList<TSetEntry>& entries = setEntries(TFileSet::Current);
  ASSERT_EQ(entries.size(), int(std::size(CurrentTable)));
  for (int i = 0; i < entries.size(); ++i) {
    const CurrentRow& r = CurrentTable[i];
    const TSetEntry& e = entries[i];
    SCOPED_TRACE(testing::Message() << r.group << " " << r.width << "x" << r.height);
    EXPECT_EQ(groupInfo(e.Group).Key, QString::fromLatin1(r.group));
    EXPECT_EQ(e.Width, r.width);
    EXPECT_EQ(e.Height, r.height);
    EXPECT_EQ(e.Dark, r.dark);
    EXPECT_EQ(e.iPhoneNames, namesOf(r.iPhone));
    EXPECT_EQ(e.iPadNames, namesOf(r.iPad));
    EXPECT_EQ(e.AndroidNames, namesOf(r.android));
    EXPECT_EQ(e.iOSNames, namesOf(r.iOS));
    // Trailing digits, then an optional "x": "iPhone_AppIcon180" gives 180 and no x,
    // "iPhone_Launch2x" gives 2 and x. Static, so the pattern is built once for all iterations.
    static const QRegularExpression number(QStringLiteral("(\\d+)(x?)$"));
    for (const QString& n : allNames(e)) {
      const QRegularExpressionMatch m = number.match(n);
      ASSERT_TRUE(m.hasMatch()) << n.toStdString();
      // The number must equal the entry's width, which for the launch screen is its scale.
      EXPECT_EQ(m.captured(1).toInt(), e.Width) << n.toStdString();
      // The "x" appears exactly when the group is in points, so no icon name ends in x and every
      // launch name does.
      EXPECT_EQ(m.captured(2).isEmpty(), !groupInfo(e.Group).InPoints) << n.toStdString();
    }
  }
}

// Rules the classic groups keep: none empty, every entry sized and named, no size and no name used
// twice across all groups, and no entry larger by area than its group's first.
TEST(Catalogue, InvariantsHold) {
  InitSizeInfos();
  QSet<QString> names;
  QSet<QPair<int, int>> sizes;
  for (const TSizeInfos& group : SizeGroups) {
    ASSERT_FALSE(group.isEmpty());
    const TSizeInfo& first = group.front();
    for (const TSizeInfo& e : group) {
      EXPECT_GT(e.Width, 0);
      EXPECT_GT(e.Height, 0);
      EXPECT_FALSE(e.AndroidName.isEmpty() && e.iPhoneName.isEmpty() && e.iPadName.isEmpty());
      // Sizes are unique across the whole classic set, not only within a group.
      EXPECT_FALSE(sizes.contains({e.Width, e.Height})) << e.Width << "x" << e.Height;
      sizes.insert({e.Width, e.Height});
      // Blank names are skipped, so the many entries without a name in some column do not count as
      // duplicates.
      for (const QString& n : {e.AndroidName, e.iPhoneName, e.iPadName}) {
        if (n.isEmpty())
          continue;
        EXPECT_FALSE(names.contains(n)) << n.toStdString();
        names.insert(n);
      }
      // Areas are multiplied in 64 bits; no entry may have more pixels than its group's first.
      EXPECT_LE(qint64(e.Width) * e.Height, qint64(first.Width) * first.Height);
    }
  }
}

TEST(Catalogue, TheTwoDeviceEntriesAndTheOddName) {
  InitSizeInfos();
  // Slot 3 of group 0 is the 120 x 120 row whose iPadName holds "iPhone_AppIcon120"; the name is
  // kept as it stands.
  const TSizeInfo& e120 = SizeGroups[0][3];
  EXPECT_EQ(e120.Width, 120);
  EXPECT_EQ(e120.iPhoneName, "iPhone_Spotlight120");
  EXPECT_EQ(e120.iPadName, "iPhone_AppIcon120");
  // These first entries give the keys 2688_1242 and 1536_2008.
  EXPECT_EQ(SizeGroups[1].front().Width, 2688);
  EXPECT_EQ(SizeGroups[1].front().Height, 1242);
  EXPECT_EQ(SizeGroups[7].front().Width, 1536);
  EXPECT_EQ(SizeGroups[7].front().Height, 2008);
  // Names in group then slot order: the five launcher icons of group 0, then the four splash
  // images of groups 3 and 6.
  QStringList androidSizes;
  for (const TSizeInfos& group : SizeGroups)
    for (const TSizeInfo& e : group)
      if (!e.AndroidName.isEmpty())
        androidSizes << QStringLiteral("%1x%2").arg(e.Width).arg(e.Height);
  EXPECT_EQ(androidSizes.join(' ').toStdString(), "144x144 72x72 96x96 48x48 36x36 470x320 640x480 960x720 426x320");
}

// Names of the square group's icons count, launch images and Android names do not, nor does an
// empty name.
TEST(Catalogue, IOSAppIconsAreTheSquareGroupsIPhoneAndIPadIcons) {
  struct Case {
    const char* name;
    bool appIcon;
  };
  const Case cases[] = {
      {"iPhone_AppIcon180", true},   {"iPhone_Spotlight29", true},  {"iPad_SpotLight80", true},
      {"iPad_Setting58", true},      {"iPad_AppIcon83_5", true},    {"iPhone_Launch2208", false},
      {"Android_LauncherIcon144", false}, {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isiOSAppIconName(QString::fromLatin1(c.name)), c.appIcon) << c.name;

  InitSizeInfos();
  for (int g = 0; g < SizeGroupCount; ++g) {
    // Only group 0 holds iOS app icons.
    EXPECT_EQ(holdsiOSAppIcons(SizeGroups[g]), g == 0) << "group " << g;
    const TSizeInfo& first = SizeGroups[g].constFirst();
    // groupOfRatio gives the address of the group whose first entry has that size, so results are
    // compared as pointers into SizeGroups.
    EXPECT_EQ(groupOfRatio(first.Width, first.Height), &SizeGroups[g]);
  }
  // 1024 x 1024 has group 0's ratio yet gives nullptr, so groupOfRatio does not find a group by
  // ratio alone.
  EXPECT_EQ(groupOfRatio(1024, 1024), nullptr);
}
