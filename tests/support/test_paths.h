#pragma once
// Where the build put what the tests, benchmarks and fuzz targets need: the
// program folder (bin/), the test programs' folder, the source tree and the
// default files. One
// small library holds the folders, so that no other compile command carries an
// absolute path and the compiler cache serves a checkout in any folder.
namespace v9test {

const char* BinDir();     // the program folder the build lays out
const char* TestDir();    // where the test programs and their helpers are
const char* SourceDir();  // the root of the source tree
// The program folder's user files as the build first lays them down (the
// program folder's own copies may since have been changed by a run).
const char* DefaultsDir();

}  // namespace v9test
