/*
 * Builds the user-facing text of file errors from the system's reasons. Each reason loses its
 * final periods so that "Cannot … file "<path>". <reason>" carries no full stop of its own;
 * errorDisplayText then adds exactly one when the message is shown. On Windows, error codes become
 * the same words the other systems use.
 */
#include "platform/Errors.h"

#ifdef Q_OS_WIN
#include "platform/WindowsApi.h"
#endif

// Only a last character coded above "." gets one: "Disk full" becomes "Disk full.", while "Done.",
// "Failed!" and "(see log)" stay as they are, since "!" and ")" code below ".". An empty message
// stays empty.
QString errorDisplayText(const QString& message) {
  if (!message.isEmpty() && message.back().unicode() > u'.')
    return message + u'.';
  return message;
}

// Strips every trailing period, not just one: "Access denied..." becomes "Access denied".
static QString withoutFinalPeriod(QString reason) {
  while (reason.endsWith(u'.'))
    reason.chop(1);
  return reason;
}

QString cannotCreateFileMessage(const QString& path, const QString& reason, PathFlavour flavour) {
  return QStringLiteral("Cannot create file \"%1\". %2")
      .arg(nativeSeparators(path, flavour), withoutFinalPeriod(reason));
}

QString cannotOpenFileMessage(const QString& path, const QString& reason, PathFlavour flavour) {
  return QStringLiteral("Cannot open file \"%1\". %2")
      .arg(nativeSeparators(path, flavour), withoutFinalPeriod(reason));
}

QString cannotWriteFileMessage(const QString& path, const QString& reason, PathFlavour flavour) {
  return QStringLiteral("Cannot write file \"%1\". %2").arg(nativeSeparators(path, flavour), withoutFinalPeriod(reason));
}

#ifdef Q_OS_WIN
QString windowsErrorText(unsigned long error) {
  // The common causes in the words the other systems use, so a message reads the same everywhere.
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return QStringLiteral("Permission denied");
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return QStringLiteral("No such file or directory");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return QStringLiteral("No space left on device");
    case ERROR_DIRECTORY: return QStringLiteral("Not a directory");
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return QStringLiteral("File exists");
    default: break;
  }
  // FormatMessageW allocates the buffer itself and stores its address in text. A length of zero
  // means no system text, so the code is shown as "Error <n>". trimmed drops the line break the
  // system text ends with.
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  const QString reason =
      length ? QString::fromWCharArray(text, int(length)).trimmed() : QStringLiteral("Error %1").arg(error);
  if (text)
    LocalFree(text);
  // Messages end with a full stop; the callers add their own.
  return withoutFinalPeriod(reason);
}
#endif
