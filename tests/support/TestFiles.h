#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

// The whole content of a file, or "<unreadable>" when it cannot be read (never equal to real
// content a test expects).
inline QByteArray readFileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Writes a fixture file; a failure fails the test.
inline void writeFileBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

// Writes new bytes of the same length over a file in place (the same inode) and then puts its
// access and modification times back to the nanosecond, as "touch -r" does: only the change time,
// which no program can set, tells the file was written. The clock that stamps files ticks coarsely
// (a few milliseconds), so the write waits for the next tick first.
inline void rewriteKeepingTimes(const QString& path, const QByteArray& bytes) {
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
  ASSERT_EQ(qint64(before.st_size), bytes.size()) << "the same length";
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
  file.close();
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}
#endif
