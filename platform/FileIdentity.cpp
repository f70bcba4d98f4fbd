#include "platform/FileIdentity.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef Q_OS_WIN
#include "platform/WindowsApi.h"

#include <string>
#endif

namespace {

// A function-local static, so the hook exists before any call. It stays empty until
// setFileIdentityTestHook sets it.
TFileIdentityHook& identityHook() {
  static TFileIdentityHook hook;
  return hook;
}

// What the system says of the path: the identity of what it leads to and, for a regular file, its
// state (nullopt for a folder or anything else that is no file).
struct Found {
  TFileIdentity identity;
  std::optional<TFileState> state;
};

#if defined(Q_OS_UNIX)
// stat follows links. Any failure (nothing there, a link to nothing, a folder on the way that may
// not be searched) gives nullopt. A folder, pipe or device gives an identity but no state.
std::optional<Found> lookUp(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0)
    return std::nullopt;
  Found found{TFileIdentity{quint64(st.st_dev), quint64(st.st_ino)}, std::nullopt};
  if (S_ISREG(st.st_mode))
    found.state = fileStateOf(st);
  return found;
}
#elif defined(Q_OS_WIN)
// A time of the file's information (100 ns units since 1601) in nanoseconds since 1970.
qint64 unixNanoseconds(LONGLONG windowsTime) { return (qint64(windowsTime) - 116444736000000000LL) * 100; }

std::optional<Found> lookUp(const QString& path) {
  // Only the file's attributes are read; backup semantics open a folder too.
  const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
  // Opens for attributes only, so the file's bytes are never read. The sharing flags keep the open
  // from being refused because another program holds the file.
  const HANDLE file = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  const bool read = ::GetFileInformationByHandle(file, &info) != 0;
  // GetFileType tells a disk file from a pipe or device, which get an identity but no state.
  const bool onDisk = ::GetFileType(file) == FILE_TYPE_DISK;
  const bool times = read && ::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) != 0;
  ::CloseHandle(file);
  if (!read)
    return std::nullopt;
  Found found{TFileIdentity{quint64(info.dwVolumeSerialNumber),
                            (quint64(info.nFileIndexHigh) << 32) | quint64(info.nFileIndexLow)},
              std::nullopt};
  // A state needs the basic information (the times), a disk file and no directory. The 64-bit size
  // is put together from its two halves.
  if (times && onDisk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    found.state = TFileState{found.identity, qint64((quint64(info.nFileSizeHigh) << 32) | quint64(info.nFileSizeLow)),
                             unixNanoseconds(basic.LastWriteTime.QuadPart), unixNanoseconds(basic.ChangeTime.QuadPart)};
  return found;
}
#else
// On any other system no path leads anywhere, so identity and state are always nullopt.
std::optional<Found> lookUp(const QString&) { return std::nullopt; }
#endif

// lookUp, with the test seam's identity.
std::optional<Found> find(const QString& path) {
  // An empty path is answered without asking the system.
  if (path.isEmpty())
    return std::nullopt;
  std::optional<Found> found = lookUp(path);
  if (found && identityHook()) {
    identityHook()(path, found->identity);
    // The state holds its own copy of the identity, refreshed after the hook. This way fileState
    // and fileIdentity report the same, possibly changed, identity.
    if (found->state)
      found->state->Identity = found->identity;
  }
  return found;
}

}  // namespace

std::optional<TFileIdentity> fileIdentity(const QString& path) {
  if (const std::optional<Found> found = find(path))
    return found->identity;
  return std::nullopt;
}

std::optional<TFileState> fileState(const QString& path) {
  if (const std::optional<Found> found = find(path))
    return found->state;
  return std::nullopt;
}

#ifdef Q_OS_UNIX
TFileState fileStateOf(const struct stat& st) {
  // Seconds and nanoseconds are joined into one count: 2 s and 5 ns give 2000000005.
  return TFileState{TFileIdentity{quint64(st.st_dev), quint64(st.st_ino)}, qint64(st.st_size),
                    qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                    qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}
#endif

bool sameFileContent(const QString& a, const QString& b) {
  QFile first(a), second(b);
  // Files of different sizes are unequal without reading a byte; either file failing to open also
  // gives false.
  if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
    return false;
  constexpr qint64 block = qint64(1) << 20;
  // Runs while either file still has bytes. A block that comes back empty, or that differs from
  // the same number of bytes read from the second file, means a read error or a file that changed
  // size, and gives false. Two empty files skip the loop and compare equal.
  while (!first.atEnd() || !second.atEnd()) {
    const QByteArray left = first.read(block);
    if (left.isEmpty() || left != second.read(left.size()))
      return false;
  }
  // A read error that still ended both files at the same point is caught here.
  return first.error() == QFileDevice::NoError && second.error() == QFileDevice::NoError;
}

void setFileIdentityTestHook(TFileIdentityHook hook) { identityHook() = std::move(hook); }
