// The names and words of the system's error numbers: the names machines read
// are the C library's own, and a number the program has no words for still
// says which one it was.

#include "platform/ErrnoName.h"
#include "texts/PortTexts.h"
#include "texts/SystemTexts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace
{

#ifdef __GLIBC__
// Every name the table gives is the one the C library gives the number (the
// Windows build has no such function to ask; there the table is the only word).
TEST(ErrnoName, AgreesWithTheCLibrary)
{
    int named = 0;
    for (int e = 1; e < 200; ++e) {
        const char *ours = ErrnoName(e);
        const char *glibc = strerrorname_np(e);
        if (!ours)
            continue;
        ++named;
        ASSERT_NE(glibc, nullptr) << ours;
        EXPECT_STREQ(ours, glibc) << e;
    }
    EXPECT_GT(named, 80);
}
#endif

TEST(ErrnoName, NamesWhatItKnowsAndNumbersTheRest)
{
    EXPECT_STREQ(ErrnoName(ENOENT), "ENOENT");
    EXPECT_STREQ(ErrnoName(EACCES), "EACCES");
    // One number, two names: the first one is given.
    EXPECT_STREQ(ErrnoName(EWOULDBLOCK), "EAGAIN");
    EXPECT_EQ(ErrnoName(0), nullptr);
    EXPECT_EQ(ErrnoName(-ENOENT), nullptr);
    EXPECT_EQ(ErrnoNameOrNumber(EBUSY), "EBUSY");
    EXPECT_EQ(ErrnoNameOrNumber(4000), "4000");
}

TEST(SystemErrorText, WordsTheReasonAndNamesOneItHasNoWordsFor)
{
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(SystemErrorText(ECONNREFUSED), "Connection refused");
    EXPECT_EQ(SystemErrorText(EDOM), "system error EDOM");
    EXPECT_EQ(SystemErrorText(4000), "system error 4000");
}

// The resolver's reasons and the system's behind a device server are the
// program's words too, not the C library's.
TEST(SystemErrorText, ADeviceServersReasonsAreWordedFromTheirKinds)
{
    NetAddress address;
    address.host = "gate.invalid";
    address.port = 4001;
    NetOpenResult unknown;
    unknown.failure = NetOpenFailure::UnknownHost;
    unknown.resolver = NetResolverFailure::NoSuchName;
    EXPECT_EQ(PortFailureText(PortFailure::OfNetOpen(address, unknown)),
              "unknown host gate.invalid (Name or service not known)");
    NetOpenResult system;
    system.failure = NetOpenFailure::System;
    system.error = ENETUNREACH;
    EXPECT_EQ(PortFailureText(PortFailure::OfNetOpen(address, system)),
              "gate.invalid:4001: Network is unreachable");
}

} // namespace
