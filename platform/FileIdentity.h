#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

// Which file a path leads to, as the system knows it. Two paths that reach the same file have the
// same identity, whatever their spelling: another name for a folder on the way, "." and "..", a
// symbolic link, a hard link, a bind mount or another drive letter for the same volume. A file
// system in user space (a FUSE bind mount, bindfs) may show one file under another device and
// number, so a file that must not be written is compared by its bytes as well (sameFileContent).

struct TFileIdentity {
  quint64 Device = 0;  // the device of the file system (the volume's serial number on Windows)
  quint64 Index = 0;   // the file's number on it (the inode; the file index on Windows)
  friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

// The identity of the file the path leads to, links followed; nullopt when there is no file to
// reach (nothing there, a link to nothing, a folder on the way that may not be searched).
std::optional<TFileIdentity> fileIdentity(const QString& path);

// The one stamp that tells one state of a file from another, for every part of the program that
// keeps something read from a file (the frames' kept pictures, the decode cache, the settings file):
// its identity, size, modification time and change time, the times in nanoseconds. A file written
// again, in place or replaced by another, has another stamp: a rewrite of the same size whose
// modification time is then put back ("touch -r") still moves the change time, which no program
// can set.
struct TFileState {
  TFileIdentity Identity;
  qint64 Size = 0;
  qint64 Modified = 0;  // nanoseconds since the epoch
  qint64 Changed = 0;   // nanoseconds since the epoch: the inode's change time (the change time of
                        // the file's basic information on Windows)
  friend bool operator==(const TFileState&, const TFileState&) = default;
};

// The stamp of the regular file the path leads to, links followed; nullopt when there is none
// (missing, or a folder, pipe, socket or device in its place). Never reads the file.
std::optional<TFileState> fileState(const QString& path);

#ifdef Q_OS_UNIX
struct stat;
// The stamp of a file from what stat or fstat gave for it (a file already open is stamped as it is).
TFileState fileStateOf(const struct stat& st);
#endif

// Whether the two files hold the same bytes: the sizes first, then the bytes, read a block at a
// time, only for files of the same size. False when either cannot be read.
bool sameFileContent(const QString& a, const QString& b);

// Test seam: the identity a path is reported with passes through the hook, which may change it (a
// test shows one file under two identities, as a FUSE mount does). An empty function removes it.
using TFileIdentityHook = std::function<void(const QString& path, TFileIdentity& identity)>;
void setFileIdentityTestHook(TFileIdentityHook hook);
