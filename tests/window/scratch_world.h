// A scratch world for one window test: the drive root, the program's
// directory, the temporary directory and the working directory lie in a
// fresh folder that is removed afterwards, and every module starts clean.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <string>

class ScratchWorld {
 public:
  ScratchWorld();
  ~ScratchWorld();
  ScratchWorld(const ScratchWorld&) = delete;
  ScratchWorld& operator=(const ScratchWorld&) = delete;

  // Host path of a file under the scratch folder ("drives/c/x" is C:\x).
  QString HostPath(const QString& relative) const { return dir_.filePath(relative); }
  // Writes bytes to a file under the scratch folder, creating folders.
  void Write(const QString& relative, const QByteArray& bytes) const;
  // The trimmed value of key in a databank file, read without the store, so
  // no cache of the store can answer; empty when absent.
  QString ValueIn(const QString& relative, const std::string& key) const;

 private:
  QTemporaryDir dir_;
  QString previousDir_;
};
