#pragma once
// Every test runs in a temporary config folder of its own, with COM1..COM9 linked
// to paths that do not exist, so that nothing ever falls back to a real
// /dev/ttyS* (on these machines /dev/ttyS0 is the system console).

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "ui/Messages.h"

class TestConfigDir
{
  public:
    TestConfigDir();
    ~TestConfigDir();
    QString path() const { return dir_.path(); }
    QString morvalinDir() const { return dir_.path() + "/morvalin"; }
    // Points ports/<name> at `target` (replacing the dead default link).
    void linkPort(const QString &name, const QString &target);
    // The store file's path.
    QString registryFile() const { return morvalinDir() + "/registry.reg"; }
    // XDG_DATA_HOME points here too, so that no test records into the user's history.
    QString dataDir() const { return dir_.path() + "/data"; }

  private:
    QTemporaryDir dir_;
    QByteArray oldXdg_;
    bool hadXdg_ = false;
    QByteArray oldXdgData_;
    bool hadXdgData_ = false;
};

// Collects what the program would have shown in message boxes.
class MessageRecorder
{
  public:
    MessageRecorder();
    ~MessageRecorder();
    QStringList messages;
    void clear() { messages.clear(); }
    // Questions asked, each answered with `answer`.
    QStringList questions;
    bool answer = false;

  private:
    MessagePresenter previous_;
    QuestionAsker previousAsker_;
};

// Fixture with both: a private config folder and recorded messages.
class MorvalinTest : public ::testing::Test
{
  protected:
    std::unique_ptr<TestConfigDir> config = std::make_unique<TestConfigDir>();
    MessageRecorder recorder;
};

// Starts `args` (the program looked up on PATH) in a process group of its own,
// so that killing the group ends its children too; -1 when it did not start.
pid_t SpawnInOwnGroup(const std::vector<std::string> &args);

// The descriptor this process holds on the device at `path` (following links),
// or -1: what the port object opened, for a test to look into.
int FindOwnDescriptor(const QString &path);
