#pragma once
// Where the build put what the tests, benchmarks and fuzz targets need: the
// program folder (bin/), the test programs' folder and the source tree. One
// small library holds the folders, so that no other compile command carries an
// absolute path and the compiler cache serves a checkout in any folder.
namespace v9test {

const char* BinDir();     // the program folder the build lays out
const char* TestDir();    // where the test programs and their helpers are
const char* SourceDir();  // the root of the source tree

}  // namespace v9test
