// The history on Windows's file system: entries listed by name, a pass test's
// start kept apart by a second name (a hard link) until its end.

#include "controller/Commissioning.h"
#include "controller/History.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

TEST(HistoryOnWindows, KeepsAPassTestOpenUntilItsEndAndListsOnlyEntries)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString folder = data.path() + "/history";
    History history(folder);
    TurnstileIdentity com1;
    com1.port = "COM1";
    TurnstileIdentity com2;
    com2.port = "COM2";

    ParameterSet read;
    read.port = "COM2";
    read.operation = ParameterOperation::Read;
    read.values[0] = 1;
    // The recording calls return something that tests true when they fail, so ASSERT_FALSE here
    // means that the entry was written.
    ASSERT_FALSE(history.record(read));
    ASSERT_FALSE(RecordPassTestStart(history, com1, 110, 125));

    QStringList names = FileNamesIn(folder);
    names.sort();
    // One parameter read and one test start make two names. Sorting puts the read for COM2,
    // recorded first, in front.
    ASSERT_EQ(names.size(), 2) << names.join(u' ').toStdString();
    EXPECT_TRUE(names[0].endsWith(".mvp"));
    const auto open = history.OpenPassTests();
    ASSERT_TRUE(open);
    ASSERT_EQ(open->size(), 1u);
    EXPECT_TRUE(FindPendingRestore(history, com1));
    // The open test belongs to COM1. COM2 has an entry of its own, but a parameter read is nothing
    // to restore, so its list must be empty.
    EXPECT_TRUE(EntriesForPendingRestore(history, {com2}).empty());

    QThread::msleep(2);
    PassTestResult ended;
    ended.state = PassTestState::Restored;
    // The end carries the same values, 110 and 125, that were saved at the start.
    ended.saved03 = 110;
    ended.saved04 = 125;
    ASSERT_FALSE(RecordPassTestEnd(history, com1, {}, ended));
    EXPECT_FALSE(FindPendingRestore(history, com1));
    EXPECT_TRUE(history.OpenPassTests()->empty());
    // The read, the start and the end: closing the test takes it off the open list but keeps its
    // start in the history.
    EXPECT_EQ(history.list().size(), 3u);
}
