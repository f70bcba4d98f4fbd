#pragma once

#include <QByteArray>
#include <QString>

// Debian's aapt and the framework resources it compiles against (scripts/install-deps.sh installs
// both; a machine without them fails the tests that use them).
extern const QString AaptProgram;
extern const QString AaptFrameworkRes;

struct TAaptRun {
  int ExitCode = -1;
  QString Output;
};

// aapt's verdict on one drawable alone in res/<folder>/, under a manifest whose minimum API level is
// minimumApi: a reference to any other resource fails.
TAaptRun compileDrawableAlone(const QByteArray& xml, const QString& folder, int minimumApi);
