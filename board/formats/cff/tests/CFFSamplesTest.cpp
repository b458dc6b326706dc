// Every .iwb of the sample folder opens through the engine client and the document model reads what it opened as.
#include "board/document/DocumentXml.h"
#include "board/document/SLWPageList.h"
#include "board/engine/KEXEngineClient.h"
#include "board/engine/KEXProgramServices.h"
#include "platform/base/StrConv.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(CFFSamples, EveryPackageOfTheFolderOpens)
{
    std::vector<fs::path> packages;
    // Subfolders are searched too, so packages nested anywhere under the sample folder are
    // collected.
    for (const auto& entry : fs::recursive_directory_iterator(SLW_IWB_SAMPLES_DIR)) {
        std::string extension = entry.path().extension().string();
        // Lowercasing the extension lets names ending in ".IWB" or ".Iwb" count as packages as
        // well.
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (entry.is_regular_file() && extension == ".iwb") {
            packages.push_back(entry.path());
        }
    }
    // Sorting fixes the order, so failures name packages in the same sequence on each run.
    std::sort(packages.begin(), packages.end());
    // An empty folder fails here instead of letting the loop below pass without opening anything.
    ASSERT_FALSE(packages.empty()) << "no .iwb in " << SLW_IWB_SAMPLES_DIR;

    KEXInstallProgramServices();
    for (const fs::path& package : packages) {
        SCOPED_TRACE(package.string());
        // Each package gets its own freshly initialised client, so one package's working folder
        // never feeds the next.
        CKEXEngineClient client;
        ASSERT_TRUE(client.Initialize(nullptr, nullptr, nullptr, 0));
        int kind = 0;
        EXPECT_EQ(client.LoadFile(PathToWide(package), 1920, 1080, kind), 0);
        CSLWPageList pages;
        const DocumentXmlLoad load = LoadDocumentXml(pages, L"", CString(client.getWorkingPath().c_str()),
                                                     CString(client.getDataPath().c_str()), 1, nullptr, nullptr);
        EXPECT_GE(load.result, 0);
        EXPECT_GE(pages.GetPageCount(), 1);
        // Removing the working folder after each package keeps the unpacked copies from piling up
        // over the run.
        client.DeleteWorkingFolder();
    }
}
