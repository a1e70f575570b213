#pragma once

// Folders and files of the build and source trees that a test binary finds its data by. The build
// compiles them into one generated source per binary (orvanta_test_paths); a binary defines only
// those its folder's CMakeLists.txt names.

namespace testsupport {

const char* TestBuildDir();        // the build tree (seed databases, engine libraries)
const char* TestSourceDir();       // the source tree (golden files, the seed's source)
const char* FuzzCorpusDir();       // tests/fuzz-corpus
const char* FuzzSourceDir();       // the source tree, for the fuzz harnesses replayed in tests
const char* TestSqliteWriter();    // the helper program that writes a portfolio file from outside
const char* TestFunctionLibrary(); // the engine tests' small external-function library

} // namespace testsupport
