#include <gtest/gtest.h>

#include <wx/init.h>

// The configuration file finds its folder through the toolkit's standard paths, which need the
// toolkit's base initialised; nothing here opens a display.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 2;
    return RUN_ALL_TESTS();
}
