/*
 * Answers each folder query with the path macro that the build defines for it.
 */
#include "tests/support/test_paths.h"

namespace v9test {

const char* BinDir() { return V9_BIN_DIR; }
const char* TestDir() { return V9_TEST_DIR; }
const char* SourceDir() { return V9_SOURCE_DIR; }
const char* DefaultsDir() { return V9_DEFAULTS_DIR; }

}  // namespace v9test
