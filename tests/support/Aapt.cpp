/*
 * Runs aapt on one drawable at a time. compileDrawableAlone builds a throwaway res tree and
 * manifest in a temporary folder, packages them against the framework resources, and returns the
 * exit code with aapt's merged output. manifestOf supplies the manifest's API level.
 */
#include "support/Aapt.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

const QString AaptProgram = QStringLiteral("/usr/bin/aapt");
const QString AaptFrameworkRes = QStringLiteral("/usr/share/android-framework-res/framework-res.apk");

namespace {

// The %1 placeholder appears twice and arg fills both. For example, 23 gives minSdkVersion="23"
// and targetSdkVersion="23".
QByteArray manifestOf(int minimumApi) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                        "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" "
                        "package=\"org.example.vellumark\">\n"
                        "  <uses-sdk android:minSdkVersion=\"%1\" android:targetSdkVersion=\"%1\"/>\n"
                        "</manifest>\n")
      .arg(minimumApi)
      .toUtf8();
}

}  // namespace

TAaptRun compileDrawableAlone(const QByteArray& xml, const QString& folder, int minimumApi) {
  // The temporary folder and everything written into it, out.apk included, is removed on return.
  // Only the exit code and the text are kept.
  QTemporaryDir dir;
  // For the folder "drawable" the file lands in res/drawable/vm_drawable.xml. aapt derives the
  // resource's qualifiers from that folder name.
  const QString res = dir.filePath(QStringLiteral("res/") + folder);
  QDir().mkpath(res);
  writeFileBytes(res + QStringLiteral("/vm_drawable.xml"), xml);
  writeFileBytes(dir.filePath(QStringLiteral("AndroidManifest.xml")), manifestOf(minimumApi));
  QProcess aapt;
  // Merging the channels means errors and normal messages both reach the single readAll below.
  aapt.setProcessChannelMode(QProcess::MergedChannels);
  // -f overwrites any existing out.apk. The package itself is never read; only whether aapt
  // accepted the resources matters.
  aapt.start(AaptProgram, {QStringLiteral("package"), QStringLiteral("-f"), QStringLiteral("-M"),
                           dir.filePath(QStringLiteral("AndroidManifest.xml")), QStringLiteral("-S"),
                           dir.filePath(QStringLiteral("res")), QStringLiteral("-I"), AaptFrameworkRes,
                           QStringLiteral("-F"), dir.filePath(QStringLiteral("out.apk"))});
  // The wait is capped at two minutes (120000 ms). A run that takes longer reports -1 so it can
  // never pass as success.
  if (!aapt.waitForFinished(120000))
    return {-1, QStringLiteral("aapt did not finish: ") + aapt.errorString()};
  // A crash gives -1 whatever exitCode holds, so only a normal exit with code 0 counts as success.
  return {aapt.exitStatus() == QProcess::NormalExit ? aapt.exitCode() : -1, QString::fromUtf8(aapt.readAll())};
}
