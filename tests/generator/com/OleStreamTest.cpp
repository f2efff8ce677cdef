// TOleStream on its own, over a memory IStream and over one that refuses
// writes: reads, writes, seeks from each origin, sizes, the Modified flag, the
// destroy notification, the reference it holds, and EOleSysError codes.

#include "ComTestSupport.h"

#include <gtest/gtest.h>

#include "TestObjects.h"
#include "generator/com/OleError.h"
#include "generator/com/OleStream.h"
#include "ExpectThrow.h"

using QRCodeGenerator::Com::TOleStream;
using Varno::Common::EOleSysError;
using Varno::Common::Streams::TSeekOrigin;

namespace {

// Release returns the count left after it, so the AddRef/Release pair reads the count and leaves
// it as it was. The caller must already hold a reference, or the Release would destroy the object.
ULONG References(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

TEST(OleStream, OverAMemoryStream) {
    IStream* memory = nullptr;
    // TRUE ties the memory block to the stream: the last Release frees it, so the test has no
    // handle to free.
    ASSERT_TRUE(SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &memory))) << "a memory IStream";
    // The later checks compare with this baseline, so they don't depend on the count a new stream
    // starts with.
    const ULONG before = References(memory);
    bool notified = false, notifiedModified = false;
    {
        // The inner block ends this object's life before the checks on its destruction; the test's
        // own reference keeps the memory stream alive for them.
        TOleStream stream("memory", memory);
        EXPECT_EQ(References(memory), before + 1) << "holds one reference";
        EXPECT_EQ(stream.Stream(), memory);
        EXPECT_EQ(stream.Name(), "memory");
        EXPECT_FALSE(stream.Modified()) << "starts unmodified";
        // The callback runs when the block ends, so the flags it sets by reference are declared
        // outside the block.
        stream.SetDestroyNotification([&](TOleStream& s, bool modified) {
            notified = &s == &stream;
            notifiedModified = modified;
        });

        const unsigned char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        EXPECT_EQ(stream.Write(bytes, 10), 10);
        EXPECT_TRUE(stream.Modified()) << "Write sets Modified";
        EXPECT_EQ(stream.GetSize(), 10) << "GetSize from Stat";
        EXPECT_EQ(stream.GetPosition(), 10);

        unsigned char read[4] = {};
        EXPECT_EQ(stream.Seek(2, TSeekOrigin::soBeginning), 2);
        EXPECT_EQ(stream.Read(read, 4), 4);
        EXPECT_EQ(read[0], 2);
        EXPECT_EQ(read[3], 5);
        // With 10 bytes, -1 from the end gives 9, and -3 from there gives 6.
        EXPECT_EQ(stream.Seek(-1, TSeekOrigin::soEnd), 9);
        EXPECT_EQ(stream.Seek(-3, TSeekOrigin::soCurrent), 6);
        stream.Seek(0, TSeekOrigin::soEnd);
        EXPECT_EQ(stream.Read(read, 4), 0) << "a read at the end moves nothing and is no failure";

        // Write left the flag set; unless it is cleared here, the SetSize checks could not tell
        // who set it. The growth to 20 sets it again, which is the value the destroy notification
        // reports.
        stream.SetModified(false);
        stream.SetSize(10);
        EXPECT_FALSE(stream.Modified()) << "SetSize to the same size does nothing";
        stream.SetSize(20);
        EXPECT_TRUE(stream.Modified()) << "another size sets Modified";
        EXPECT_EQ(stream.GetSize(), 20);
    }
    EXPECT_TRUE(notified) << "the destroy notification gets the stream";
    EXPECT_TRUE(notifiedModified) << "and Modified";
    EXPECT_EQ(References(memory), before) << "releases its reference when destroyed";
    memory->Release();
}

TEST(OleStream, NoStreamIsNotSpecified) {
    EXPECT_TRUE(TesseraTest::Throws<Varno::Common::Exception>(
        [] { TOleStream stream("picture", nullptr); }, "TOleStream.Create: Stream \"picture\" is not specified."));
}

TEST(OleStream, FailureCodesRaiseEOleSysErrorAndNothingIsCommitted) {
    // Declared before the stream that refers to it, so it is destroyed after it.
    TFullStream full;
    TOleStream stream("", &full);
    // S_OK stands for "nothing thrown": a call that returns normally leaves it in place and fails
    // the comparison below.
    HRESULT writeCode = S_OK, sizeCode = S_OK;
    try {
        const char byte = 1;
        stream.Write(&byte, 1);
    } catch (const EOleSysError& error) {
        writeCode = error.ErrorCode();
    }
    try {
        stream.SetSize(5);
    } catch (const EOleSysError& error) {
        sizeCode = error.ErrorCode();
    }
    EXPECT_EQ(writeCode, STG_E_MEDIUMFULL) << "Write: " << HexResult(writeCode);
    EXPECT_EQ(sizeCode, STG_E_MEDIUMFULL) << "SetSize: " << HexResult(sizeCode);
    EXPECT_FALSE(stream.Modified());

    const char byte = 1;
    EXPECT_THROW(stream.WriteBuffer(&byte, 1), EOleSysError) << "WriteBuffer passes the failure on";
    EXPECT_EQ(full.Commits, 0);
}

} // namespace
