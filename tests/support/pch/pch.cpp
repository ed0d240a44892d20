// The precompiled header is made as part of compiling this file; see tests/CMakeLists.txt.
