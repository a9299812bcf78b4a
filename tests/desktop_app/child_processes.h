#pragma once
// The child processes of this test program that are still running (not yet
// ended), read from /proc.
#include <QDir>
#include <QFile>

#include <unistd.h>

#include <functional>

namespace vidprune::testing {

// Running children whose argument list (argv[0] first) satisfies `match`.
inline int children_running(const std::function<bool(const QList<QByteArray>& args)>& match) {
  int found = 0;
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
    QFile stat("/proc/" + pid + "/stat");
    QFile cmdline("/proc/" + pid + "/cmdline");
    if (!stat.open(QIODevice::ReadOnly) || !cmdline.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(stat.readAll());
    // pid (name) state ppid ...
    const QStringList rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    if (rest.size() > 1 && rest[0] != "Z" && rest[1].toLongLong() == getpid() && !args.isEmpty() && match(args))
      ++found;
  }
  return found;
}

// Running children started as the named tool ("ffmpeg", "ffprobe"), found on
// the search path or by its full path.
inline int tools_running(const QByteArray& name) {
  return children_running([&](const QList<QByteArray>& args) { return args[0] == name || args[0].endsWith("/" + name); });
}

}  // namespace vidprune::testing
