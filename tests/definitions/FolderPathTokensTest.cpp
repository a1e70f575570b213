// Library and project paths in their portable form, with the application's own folders.

#include "definitions/FolderPathTokens.h"
#include "foundation/AppServices.h"
#include "support/FakeServices.h"

#include <gtest/gtest.h>

namespace {

// Supplies fixed installation and documents folders for converting paths between their real and
// stored forms. The object installs itself as the application services when built and puts the
// previous ones back when destroyed, so the conversions see these folders only during its
// lifetime.
class FolderServices : public testsupport::FakeServices {
public:
    FolderServices()
    {
        SetInstallDirectory("/opt/orvanta/");
        m_previous = foundation::InstallAppServices(this);
    }
    ~FolderServices() override { foundation::InstallAppServices(m_previous); }
    std::string GetUserDataDirectory() const override { return "/home/ann/Documents/Orvanta/"; }

private:
    foundation::AppServices* m_previous;
};

TEST(FolderPathTokens, TheInstallationFolderFirstThenTheDocumentsFolder)
{
    // Must stay alive through the whole loop, since both conversions take their folders from it.
    FolderServices services;
    struct Case {
        const char* real;
        const char* stored;
    };
    for (const Case& c : {
             Case{"/opt/orvanta/Function DLLs/MyAvg/Release/MyAvg.so",
                  "..\\Orvanta\\Function DLLs\\MyAvg\\Release\\MyAvg.so"},
             Case{"/opt/orvanta/", "..\\Orvanta\\"},
             Case{"/home/ann/Documents/Orvanta/Function DLLs/", "..\\My Documents\\..\\Function DLLs\\"},
             Case{"/Opt/Orvanta/x.so", "/Opt/Orvanta/x.so"}, // letter case counts
             Case{"/mnt/other/x.so", "/mnt/other/x.so"},
         }) {
        // A row is checked in both directions, so collapsing and expanding have to be exact
        // inverses for it.
        EXPECT_EQ(CollapseFolderPath(c.real), c.stored) << c.real;
        EXPECT_EQ(ExpandFolderPath(c.stored), c.real) << c.stored;
    }
}

} // namespace
