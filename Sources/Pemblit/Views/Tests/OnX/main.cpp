// Tests on a real X server.
#include "AppSupport/XServerTestMain.h"
#include "Pemblit/Theme/AppFont.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return pemblit::testsupport::runTestsOnXServer(argc, argv, {}, [] { Pemblit::AppFont::install(); });
}
