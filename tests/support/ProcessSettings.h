#pragma once

// One settings store for the whole test program, for fixtures that point it at a file of their own
// and hand it to the windows and frames they build. The program has none: main builds the window's
// store and the command line its run's.
#include "settings/Settings.h"

#include <QString>

inline TSettingsStore& Settings() {
  static TSettingsStore store;
  return store;
}

// The file in use: the one set below, or the install's.
inline QString settingsFilePath() { return Settings().Path(); }
// Another file (empty: the install's); forgets the copy in memory, as at a new start.
inline void setSettingsFilePathOverride(const QString& path) { Settings().SetPath(path); }

// One read and one write of (section, key) in that file.
inline QString readSetting(const QString& section, const QString& key) { return Settings().Read(section, key); }
inline void writeSetting(const QString& section, const QString& key, const QString& value) {
  Settings().Write(section, key, value);
}
