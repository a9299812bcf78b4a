#include "desktop_app/platform/detached_start.h"

#include <QProcess>

#include <stdexcept>

namespace vidprune {

void start_detached(const std::vector<std::string>& cmd) {
  if (cmd.empty()) throw std::runtime_error("empty command");
  QStringList args;
  for (std::size_t i = 1; i < cmd.size(); ++i) args << QString::fromStdString(cmd[i]);
  // Qt starts it through an intermediate child that it reaps at once
  // (CreateProcessW on Windows), so nothing is left to wait for.
  QProcess process;
  process.setProgram(QString::fromStdString(cmd[0]));
  process.setArguments(args);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  if (!process.startDetached()) throw std::runtime_error(process.errorString().toStdString());
}

}  // namespace vidprune
