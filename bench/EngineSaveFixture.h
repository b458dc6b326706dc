// The part the save benchmarks share: one engine client's working folder, whose data folder each benchmark fills
// with its document, and a private folder the converters write their packages into.
#pragma once

#include "board/engine/KEXEngineClient.h"
#include "board/engine/KEXProgramServices.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>

class CEngineSaveFixture {
  public:
    // beforeStart runs once the program services are in, before the engine starts.
    explicit CEngineSaveFixture(const char* prefix, void (*beforeStart)() = nullptr) : out(MakePrivateTempDir(prefix))
    {
        KEXInstallProgramServices();
        if (beforeStart)
            beforeStart();
        if (!client.Initialize(nullptr, nullptr, nullptr, 0))
            throw std::runtime_error("no engine");
    }
    ~CEngineSaveFixture()
    {
        client.DeleteWorkingFolder();
        client.ReleaseEngine();
        RemoveTreeNoFollow(out);
    }
    CEngineSaveFixture(const CEngineSaveFixture&) = delete;
    CEngineSaveFixture& operator=(const CEngineSaveFixture&) = delete;

    // Saves the data folder with one converter as out/name.
    template <class Converter> bool Save(const char* name)
    {
        Converter converter;
        converter.writeSrcPath = client.getDataPath();
        converter.writeDstPath = PathToWide(out / name);
        return converter.writeProcess();
    }

    std::filesystem::path out;
    CKEXEngineClient client;
};

inline double SecondsSince(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}
