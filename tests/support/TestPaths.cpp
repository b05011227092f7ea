#include "support/TestPaths.h"

// The build gives this file alone the folders of the checkout and of the build.
namespace longhaul::test {
const char* AssetsDir() { return LONGHAUL_TEST_ASSETS_PATH; }
const char* TestOutputDir() { return LONGHAUL_TEST_BINARY_PATH; }
const char* GameBinary() { return LONGHAUL_TEST_GAME_PATH; }
}  // namespace longhaul::test
