// TOleStream on its own, over a memory IStream and over one that refuses
// writes: reads, writes, seeks from each origin, sizes, the Modified flag, the
// destroy notification, the reference it holds, and EOleSysError codes.

#include "ClientChecks.h"

#include "TestObjects.h"
#include "generator/com/OleError.h"
#include "generator/com/OleStream.h"

using Varno::Common::EOleSysError;
using Varno::Common::FileTools::TOleStream;
using Varno::Common::Streams::TSeekOrigin;

namespace {

ULONG References(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

void CheckMemoryStream(TCheckList& checks) {
    IStream* memory = nullptr;
    if (!checks.Check(SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &memory)), "TOleStream: a memory IStream"))
        return;
    const ULONG before = References(memory);
    bool notified = false, notifiedModified = false;
    {
        TOleStream stream("memory", memory);
        checks.Check(References(memory) == before + 1 && stream.Stream() == memory && stream.Name() == "memory" &&
                         !stream.Modified(),
                     "TOleStream: holds one reference, keeps its name, starts unmodified");
        stream.SetDestroyNotification([&](TOleStream& s, bool modified) {
            notified = &s == &stream;
            notifiedModified = modified;
        });

        const unsigned char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        const int32_t written = stream.Write(bytes, 10);
        checks.Check(written == 10 && stream.Modified() && stream.GetSize() == 10 && stream.GetPosition() == 10,
                     "TOleStream: Write moves the bytes, sets Modified, GetSize from Stat");

        unsigned char read[4] = {};
        const int64_t at = stream.Seek(2, TSeekOrigin::soBeginning);
        const int32_t got = stream.Read(read, 4);
        checks.Check(at == 2 && got == 4 && read[0] == 2 && read[3] == 5, "TOleStream: Seek from the beginning, Read");
        checks.Check(stream.Seek(-1, TSeekOrigin::soEnd) == 9 && stream.Seek(-3, TSeekOrigin::soCurrent) == 6,
                     "TOleStream: Seek from the end and from the current position");
        stream.Seek(0, TSeekOrigin::soEnd);
        checks.Check(stream.Read(read, 4) == 0, "TOleStream: a read at the end moves nothing and is no failure");

        stream.SetModified(false);
        stream.SetSize(10);
        const bool unchanged = !stream.Modified();
        stream.SetSize(20);
        checks.Check(unchanged && stream.Modified() && stream.GetSize() == 20,
                     "TOleStream: SetSize to the same size does nothing, another size sets Modified");
    }
    checks.Check(notified && notifiedModified, "TOleStream: the destroy notification gets the stream and Modified");
    checks.Check(References(memory) == before, "TOleStream: releases its reference when destroyed");
    memory->Release();
}

void CheckFailures(TCheckList& checks) {
    std::string message;
    try {
        TOleStream stream("picture", nullptr);
    } catch (const Varno::Common::Exception& error) {
        message = error.Message();
    }
    checks.Check(message == "TOleStream.Create: Stream \"picture\" is not specified.",
                 "TOleStream: no stream: \"TOleStream.Create: Stream \\\"picture\\\" is not specified.\"", message);

    TFullStream full;
    TOleStream stream("", &full);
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
    checks.Check(writeCode == STG_E_MEDIUMFULL && sizeCode == STG_E_MEDIUMFULL && !stream.Modified(),
                 "TOleStream: failure codes of Write and SetSize raise EOleSysError with that code",
                 HexResult(writeCode) + " " + HexResult(sizeCode));
    bool raised = false;
    try {
        const char byte = 1;
        stream.WriteBuffer(&byte, 1);
    } catch (const EOleSysError&) {
        raised = true;
    }
    checks.Check(raised && full.Commits == 0, "TOleStream: WriteBuffer passes the failure on; nothing is committed");
}

} // namespace

void CheckOleStream(TCheckList& checks, const TClientSetting&) {
    CheckMemoryStream(checks);
    CheckFailures(checks);
}
