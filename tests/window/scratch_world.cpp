/*
 * Builds a throwaway environment for one window test and gives the test raw access to its files.
 * The constructor creates five folders inside a QTemporaryDir, points TALV_ROOT, TALV_PROGRAM_DIR,
 * TEMP, TMP and HOME at them, makes "work" the working directory and then calls ResetAllModules;
 * the destructor restores the earlier working directory before the temporary folder is removed.
 * Write and ValueIn work on paths relative to that folder, and ValueIn parses key=value lines
 * itself.
 */
#include "tests/window/scratch_world.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

#include "app/answers.h"
#include "app/modules.h"
#include "databank/state.h"
#include "interface/state.h"
#include "platform/host.h"
#include "status/state.h"

namespace {

// The third argument 1 replaces any value inherited from the shell; encodeName gives the local
// 8-bit form of the path.
void SetEnv(const char* name, const QString& value) {
  setenv(name, QFile::encodeName(value).constData(), 1);
}

// Only spaces are stripped, not tabs, so "  GREEN  " becomes "GREEN".
std::string Trimmed(const QByteArray& text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return text.mid(begin, end - begin).toStdString();
}

}  // namespace

ScratchWorld::ScratchWorld() {
  for (const char* folder : {"drives/c", "prog", "tmp", "work", "home"})
    QDir(dir_.path()).mkpath(QString::fromLatin1(folder));
  SetEnv("TALV_ROOT", HostPath("drives"));
  SetEnv("TALV_PROGRAM_DIR", HostPath("prog"));
  SetEnv("TEMP", HostPath("tmp"));
  SetEnv("TMP", HostPath("tmp"));
  SetEnv("HOME", HostPath("home"));
  // Removed rather than pointed somewhere, so no inherited value stays in effect.
  unsetenv("TALV");
  // Saved before the change so the destructor can put it back.
  previousDir_ = QDir::currentPath();
  QDir::setCurrent(HostPath("work"));
  // Comes last, once the environment and the working directory already point into the scratch
  // folder.
  ResetAllModules();
}

ScratchWorld::~ScratchWorld() {
  QDir::setCurrent(previousDir_);
}

void ScratchWorld::Write(const QString& relative, const QByteArray& bytes) const {
  const QString path = HostPath(relative);
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

QString ScratchWorld::ValueIn(const QString& relative, const std::string& key) const {
  QFile file(HostPath(relative));
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Both the asked key and each line's name are uppercased, so "Colour" matches "COLOUR".
  const QByteArray wanted = QByteArray::fromStdString(key).toUpper();
  for (const QByteArray& line : file.readAll().split('\n')) {
    // Splitting on '\n' and dropping a trailing '\r' accepts both CRLF and LF lines.
    QByteArray entry = line.endsWith('\r') ? line.chopped(1) : line;
    const qsizetype eq = entry.indexOf('=');
    // Lines without '=' are skipped; the first matching name wins.
    if (eq < 0) continue;
    if (QByteArray::fromStdString(Trimmed(entry.left(eq))).toUpper() == wanted)
      return QString::fromStdString(Trimmed(entry.mid(eq + 1)));
  }
  return {};
}
