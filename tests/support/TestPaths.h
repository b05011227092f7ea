#pragma once
// Where the tests find the checkout's files and where they leave their pictures. The folders are
// compiled into TestPaths.cpp alone, so that a checkout in another folder recompiles that one file
// and every other test file still comes from the compiler cache. Every file of the test programs
// sees this header: the test support library forces it in (-include).
namespace longhaul::test {
// The content pack: <checkout>/assets.
const char* AssetsDir();
// The build folder, where the window tests write their pictures.
const char* TestOutputDir();
// The game executable of this build, which the golden frame test runs.
const char* GameBinary();
}  // namespace longhaul::test

#define LONGHAUL_ASSETS_DIR (::longhaul::test::AssetsDir())
#define LONGHAUL_TEST_OUTPUT_DIR (::longhaul::test::TestOutputDir())
#define LONGHAUL_GAME_BINARY (::longhaul::test::GameBinary())
